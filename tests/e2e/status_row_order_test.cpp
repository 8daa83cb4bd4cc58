// The host status row is cut at the terminal's width; the line the program
// holds comes first on it, so its state shows however long the other
// line's text is.
#include "portlux_fixture.h"

namespace {

TEST_F(PortluxE2e, TheLineInUseComesFirstOnTheStatusRow) {
  RunOptions options;
  options.com1 = "loopback";
  options.com2 = line_.SlavePath();
  ASSERT_TRUE(Start(options));
  static const struct {
    const char* prompt;  // how the prompt on row 13 + i begins
    const char* entry;
  } kFields[] = {{" Communications port", "2\r"}, {" Baud rate", "\r"}, {" Number of data bits", "\r"},
                 {" Data parity", "\r"},          {" Number of stop bits", "\r"}, {" Intercharacter", "\r"}};
  for (int i = 0; i < 6; ++i) {
    ASSERT_TRUE(term_.WaitForText(13 + i, 14, kFields[i].prompt));
    term_.Type(kFields[i].entry);
  }
  ASSERT_TRUE(MainScreenDrawn());
  ASSERT_TRUE(term_.WaitFor(
      [&] { return term_.TextAt(26, 1, static_cast<int>(5 + line_.SlavePath().size())) == "COM2 " + line_.SlavePath(); },
      "COM2 first on the status row"));
  EXPECT_NE(term_.ScreenText(26).find("|  COM1 loopback"), std::string::npos) << term_.ScreenText(26);
}

}  // namespace
