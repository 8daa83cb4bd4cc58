// The help pages and the information screen through the real terminal:
// Alt-H pages through the three pages and back to the traffic, which then
// goes on with what arrived meanwhile; Alt-I shows the settings.
#include "tests/e2e/portlux_fixture.h"

namespace {

constexpr int kYellow = 14;

TEST_F(PortluxE2e, HelpPagesThroughAllThreePagesAndBack) {
  ASSERT_TRUE(StartToMainScreen());
  ASSERT_TRUE(WaitForLineOpen());
  line_.Write("ab");
  ASSERT_TRUE(WaitForCount(kInColumn, "    2"));

  term_.Type("\x1bh");
  ASSERT_TRUE(term_.WaitForText(1, 34, " Portlux Help "));
  ASSERT_TRUE(term_.WaitForText(2, 3, "           P O R T L U X - Serial Communications display program"));
  EXPECT_TRUE(term_.WaitForText(24, 3, "                     Press any key to continue..."));
  EXPECT_EQ(term_.CellAt(24, 25).fg.pc, kYellow);
  EXPECT_EQ(term_.CellAt(2, 15).fg.pc, kWhite);

  // Bytes that arrive during the help wait in the receive buffer and show
  // after it, where the traffic stopped.
  line_.Write("cd");
  term_.Type("x");
  ASSERT_TRUE(term_.WaitForText(2, 3, "  Alt-P    - Parameter change."));
  EXPECT_EQ(term_.TextAt(1, 34, 14), " Portlux Help ");
  term_.Type("y");
  ASSERT_TRUE(term_.WaitForText(24, 3, "                       Press any key to exit..."));
  EXPECT_EQ(term_.TextAt(1, 34, 14), " Portlux Help ");

  term_.Type("z");
  ASSERT_TRUE(MainScreenDrawn());
  EXPECT_TRUE(term_.WaitForText(2, 3, "abcd"));
  EXPECT_TRUE(WaitForCount(kInColumn, "    4"));
  EXPECT_EQ(term_.TextAt(13, kOutColumn, 5), "    0") << "the help's keys are not sent";
  EXPECT_EQ(LineReceived(), "");
}

TEST_F(PortluxE2e, InformationShowsTheSettings) {
  ASSERT_TRUE(StartToMainScreen());
  ASSERT_TRUE(WaitForLineOpen());

  term_.Type("\x1bi");
  ASSERT_TRUE(term_.WaitForText(5, 34, " Information "));
  EXPECT_TRUE(term_.WaitForText(6, 15, "                   P O R T L U X"));
  EXPECT_TRUE(term_.WaitForText(11, 15, " Comm Port : 1"));
  EXPECT_TRUE(term_.WaitForText(12, 15, " Baud Rate :  1200                Delay   : ON "));
  EXPECT_TRUE(term_.WaitForText(13, 15, " Data Bits : 8               Char Delay   :   0"));
  EXPECT_TRUE(term_.WaitForText(14, 15, " Parity    : None            Grab Mode    : OFF"));
  EXPECT_TRUE(term_.WaitForText(15, 15, " Stop Bits : 1               AND filter   : FFh"));
  EXPECT_TRUE(term_.WaitForText(16, 15, " OR filter : 00h             XOR filter   : 00h"));
  EXPECT_TRUE(term_.WaitForText(17, 15, " Macro file: "));
  EXPECT_TRUE(term_.WaitForText(19, 15, "            Press any key to continue"));

  term_.Type("q");
  ASSERT_TRUE(term_.WaitForText(13, 1, kStatusKeys));
  EXPECT_TRUE(term_.WaitForText(5, 15, std::string(50, ' '))) << term_.Dump();
  EXPECT_EQ(term_.TextAt(13, kOutColumn, 5), "    0");
}

}  // namespace
