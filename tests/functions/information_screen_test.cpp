// The information screen: its fourteen lines for the default and other
// settings, the right-hand values in their column, a wide value pushing
// its line, a long macro file name scrolling the window, and any key
// closing it with the screen and the ASCII area as they were.
#include "functions/information_screen.h"

#include <string>
#include <utility>
#include <vector>

#include "info_help_fixture.h"

namespace {

// The window's inside: screen columns 15-64, rows 6-19 (0-based 14-63,
// 5-18); the frame one cell around it.
constexpr int kLeft = 14, kTop = 5, kWidth = 50, kRows = 14;
// Interior column 45: where the right-hand values start.
constexpr int kValueColumn = kLeft + 44;

std::string InteriorRow(int row) { return kVideo.Text(kLeft, kTop + row - 1, kWidth); }

class InformationScreenTest : public InfoHelpTest {};

struct InfoCase {
  const char* name;
  void (*change)();
  // Interior rows (1-14) and their text, padded to the width when checked.
  std::vector<std::pair<int, std::string>> rows;
};

const std::vector<InfoCase>& InfoCases() {
  static const std::vector<InfoCase> cases = {
      {"default settings",
       [] {},
       {{1, "                   P O R T L U X"},
        {3, "              Version 4.2  15 Apr 88"},
        {5, ""},
        {6, " Comm Port : 1"},
        {7, " Baud Rate :  1200                Delay   : ON "},
        {8, " Data Bits : 8               Char Delay   :   0"},
        {9, " Parity    : None            Grab Mode    : OFF"},
        {10, " Stop Bits : 1               AND filter   : FFh"},
        {11, " OR filter : 00h             XOR filter   : 00h"},
        {12, " Macro file: PORTLUX.MAC"},
        {13, ""},
        {14, "            Press any key to continue"}}},
      {"300 baud", [] { State.BaudRate = 300; },
       {{7, " Baud Rate :   300                Delay   : ON "}}},
      {"a delay of 1500 pushes its line one column right",
       [] { State.CharDelayMs = 1500; },
       {{8, " Data Bits : 8               Char Delay   : 1500"},
        {9, " Parity    : None            Grab Mode    : OFF"}}},
      {"every other value",
       [] {
         State.PortIndex = 1;
         State.BaudRate = 19200;
         State.MacroDelayOn = 0;
         State.DataBits = 7;
         State.CharDelayMs = 250;
         State.Parity = 1;
         State.CaptureOn = 1;
         State.StopBits = 2;
         State.FilterAnd = 0x7F;
         State.FilterOr = 0xA5;
         State.FilterXor = 0x0C;
       },
       {{6, " Comm Port : 2"},
        {7, " Baud Rate : 19200                Delay   : OFF"},
        {8, " Data Bits : 7               Char Delay   : 250"},
        {9, " Parity    : Even            Grab Mode    : ON "},
        {10, " Stop Bits : 2               AND filter   : 7Fh"},
        {11, " OR filter : A5h             XOR filter   : 0Ch"}}},
      {"odd parity", [] { State.Parity = 2; },
       {{9, " Parity    : Odd             Grab Mode    : OFF"}}},
      {"no macro file", [] { State.MacroFileName = MakeText<80>(""); },
       {{12, " Macro file: "}, {13, ""}, {14, "            Press any key to continue"}}},
      // 13 + 40 characters need two rows: the text takes 15 rows, so the
      // window scrolls one row and the name line leaves it.
      {"a 40-character macro file name",
       [] { State.MacroFileName = MakeText<80>("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.MAC"); },
       {{2, "              Version 4.2  15 Apr 88"},
        {4, ""},
        {5, " Comm Port : 1"},
        {10, " OR filter : 00h             XOR filter   : 00h"},
        {11, " Macro file: ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789."},
        {12, "MAC"},
        {13, ""},
        {14, "            Press any key to continue"}}},
  };
  return cases;
}

void ExpectFrameAndTitle() {
  EXPECT_EQ(kVideo.Char(kLeft - 1, kTop - 1), 0xC9);
  EXPECT_EQ(kVideo.Char(kLeft + kWidth, kTop - 1), 0xBB);
  EXPECT_EQ(kVideo.Char(kLeft - 1, kTop + kRows), 0xC8);
  EXPECT_EQ(kVideo.Char(kLeft + kWidth, kTop + kRows), 0xBC);
  std::string top = kVideo.Text(kLeft, kTop - 1, kWidth);
  size_t at = top.find(" Information ");
  ASSERT_NE(at, std::string::npos);
  // Centred over the frame line's 0-based columns 13-64.
  EXPECT_EQ(kLeft + static_cast<int>(at), 13 + (64 - 13 - 13) / 2 + 1);
  EXPECT_EQ(kVideo.Attr(kLeft + static_cast<int>(at), kTop - 1), kFrameAttr);
}

TEST_F(InformationScreenTest, LinesForEachSetting) {
  for (const InfoCase& c : InfoCases()) {
    SCOPED_TRACE(c.name);
    SetUp();
    c.change();
    ASSERT_FALSE(Run(ShowInformation)) << "waits for a key";
    for (const auto& [row, text] : c.rows) EXPECT_EQ(InteriorRow(row), Padded(text, kWidth)) << "row " << row;
    ExpectFrameAndTitle();
    EXPECT_EQ(kVideo.Attr(kLeft + 1, kTop + 5), kTextAttr);
  }
}

// The wording of lines 2 and 4 is the program's own; each shows whole on
// its row, padded to the width: a line too long for it would wrap and
// leave part of itself on the next row, where the version line (checked
// above) and the empty line 5 belong.
TEST_F(InformationScreenTest, RightsAndAuthorLinesFitTheirRows) {
  ASSERT_FALSE(Run(ShowInformation));
  EXPECT_EQ(InteriorRow(2), Padded(InformationRightsLine, kWidth));
  EXPECT_EQ(InteriorRow(4), Padded(InformationAuthorLine, kWidth));
}

// Every right-hand value of lines 7 to 11 starts at interior column 45.
TEST_F(InformationScreenTest, RightHandValuesShareOneColumn) {
  ASSERT_FALSE(Run(ShowInformation));
  const std::pair<int, const char*> values[] = {
      {7, "ON "}, {8, "  0"}, {9, "OFF"}, {10, "FFh"}, {11, "00h"}};
  for (const auto& [row, value] : values)
    EXPECT_EQ(kVideo.Text(kValueColumn, kTop + row - 1, 3), value) << "row " << row;
  EXPECT_EQ(kVideo.Char(kValueColumn - 2, kTop + 6), ':');
}

TEST_F(InformationScreenTest, AnyKeyClosesWithTheScreenAndAsciiAreaBack) {
  const std::string before = kScreen.Bytes();
  ASSERT_TRUE(Run(ShowInformation, "x"));
  ExpectClosed(before, 'x', "");
}

// F1 is 00h, 3Bh: the 00h closes the window and 3Bh is left for the main
// loop, which reads it as an ordinary key.
TEST_F(InformationScreenTest, ExtendedKeyLeavesItsSecondCodeQueued) {
  const std::string before = kScreen.Bytes();
  ASSERT_TRUE(Run(ShowInformation, "\x1bOP"));
  ExpectClosed(before, 0x00, "\x3b");
}

}  // namespace
