// The command prefix through the real terminal: with PORTLUX_PREFIX=C-t,
// Ctrl-T then h opens the help, the status row names the prefix and shows
// when it waits for its key, until a key or two seconds end the wait; an
// invalid prefix is refused with its name.
#include "tests/e2e/portlux_fixture.h"

namespace {

constexpr int kStatusRow = 26;
constexpr const char* kPrefixNamed = "Ctrl-T: Alt-key prefix";
constexpr const char* kPrefixWaiting = "Ctrl-T- (a letter or digit; Esc cancels)";

TEST_F(PortluxE2e, CtrlTThenHShowsTheHelp) {
  RunOptions options;
  options.env = {"PORTLUX_PREFIX=C-t"};
  ASSERT_TRUE(StartToMainScreen(options));
  ASSERT_TRUE(WaitForLineOpen());
  ASSERT_TRUE(term_.WaitForText(kStatusRow, 1, kPrefixNamed));

  term_.Type("\x14");
  ASSERT_TRUE(term_.WaitForText(kStatusRow, 1, kPrefixWaiting));
  term_.Type("h");
  ASSERT_TRUE(term_.WaitForText(1, 34, " Portlux Help "));
  ASSERT_TRUE(term_.WaitForText(2, 3, "           P O R T L U X - Serial Communications display program"));
  EXPECT_TRUE(term_.WaitForText(kStatusRow, 1, kPrefixNamed)) << "the wait ended with the key";

  term_.Type("xyz");
  ASSERT_TRUE(MainScreenDrawn());
  // The prefix twice types Ctrl-T for the line.
  term_.Type("\x14\x14");
  EXPECT_TRUE(WaitForLineBytes("\x14"));
  EXPECT_TRUE(WaitForCount(kOutColumn, "    1"));
}

// Two seconds after the prefix with no key, the status row names it again
// by itself, and the next key is a key for the line.
TEST_F(PortluxE2e, APrefixWithoutAKeyEndsItsWait) {
  RunOptions options;
  options.env = {"PORTLUX_PREFIX=C-t"};
  ASSERT_TRUE(StartToMainScreen(options));
  ASSERT_TRUE(WaitForLineOpen());
  term_.Type("\x14");
  ASSERT_TRUE(term_.WaitForText(kStatusRow, 1, kPrefixWaiting));
  ASSERT_TRUE(term_.WaitForText(kStatusRow, 1, kPrefixNamed));
  term_.Type("h");
  EXPECT_TRUE(WaitForLineBytes("h"));
  EXPECT_EQ(term_.TextAt(1, 34, 14).find("Help"), std::string::npos);
}

TEST_F(PortluxE2e, AnInvalidPrefixIsRefusedWithItsName) {
  RunOptions options;
  options.env = {"PORTLUX_PREFIX=C-1"};
  ASSERT_TRUE(Start(options));
  ExitStatus status;
  ASSERT_TRUE(term_.WaitForExit(&status));
  EXPECT_TRUE(status.exited && status.code == 2) << testing::PrintToString(status);
  std::string text;
  for (int row = 1; row <= options.rows; ++row) text += term_.ScreenText(row);
  EXPECT_NE(text.find("portlux: PORTLUX_PREFIX=\"C-1\" is not valid; it takes C- and a letter, e.g. C-t"),
            std::string::npos)
      << term_.Dump();
  ExpectTerminalRestored();
}

}  // namespace
