// The macro keys end to end through the real terminal: a macro defined in
// the macro menu and saved as "PORTLUX.MAC" is there again in the next run
// (the file is loaded at start-up), and its Alt key sends it.
#include <memory>
#include <string>

#include "tests/e2e/portlux_fixture.h"

namespace {

constexpr const char* kAltM = "\x1bm";
constexpr const char* kAlt1 = "\x1b" "1";
constexpr const char* kCtrlEnd = "\x1b[1;5F";
constexpr const char* kEsc = "\x1b";

class MacroE2e : public PortluxE2e {
 protected:
  // Types `keys` once `row` shows `text` from `column` on.
  testing::AssertionResult TypeAt(int row, int column, const char* text, const std::string& keys) {
    testing::AssertionResult shown = term_.WaitForText(row, column, text);
    if (shown) term_.Type(keys);
    return shown;
  }

  // The run after the one that ended: a new terminal, the same folder and
  // the same line.
  void NewTerminal() {
    std::destroy_at(&term_);
    std::construct_at(&term_);
    received_.clear();
  }
};

TEST_F(MacroE2e, AMacroSavedAsPortluxMacIsSentWithItsAltKeyInTheNextRun) {
  ASSERT_TRUE(StartToMainScreen());
  ASSERT_TRUE(WaitForLineOpen());

  // Macro 1 := "ATZ" and Enter, in the editor over the key codes.
  term_.Type(kAltM);
  ASSERT_TRUE(TypeAt(14, 22, "    Selection: ", "m"));
  ASSERT_TRUE(TypeAt(2, 2, " Define/change which macro (1-10, ESC to exit)? ", "1\r"));
  ASSERT_TRUE(TypeAt(2, 2, " Macro #1   Backspace in macro: @", "ATZ\r"));
  ASSERT_TRUE(term_.WaitForText(3, 2, "ATZ♪")) << "Enter stored as 0Dh, shown as its glyph";
  term_.Type(kCtrlEnd);

  // Saved under the default name: no macro file was there at start-up, so
  // the field starts empty.
  ASSERT_TRUE(TypeAt(14, 22, "    Selection: M", "s"));
  ASSERT_TRUE(TypeAt(12, 2, " Name of file to save (ESC to exit): ", "portlux.mac\r"));
  ASSERT_TRUE(term_.WaitForText(13, 2, " Macros have been saved."));
  ASSERT_TRUE(TypeAt(14, 22, "    Selection: S", "r"));
  ASSERT_TRUE(MainScreenDrawn());
  EXPECT_EQ(LineReceived(), "") << "defining and saving send nothing";

  term_.Type(kEsc);
  ExitStatus status;
  ASSERT_TRUE(term_.WaitForExit(&status));
  EXPECT_TRUE(status.exited && status.code == 0) << testing::PrintToString(status);
  ASSERT_TRUE(std::filesystem::exists(dir_ + "/PORTLUX.MAC"));

  NewTerminal();
  ASSERT_TRUE(StartToMainScreen());
  ASSERT_TRUE(WaitForLineOpen());
  term_.Type(kAlt1);
  EXPECT_TRUE(WaitForLineBytes("ATZ\r"));
  EXPECT_TRUE(WaitForCount(kOutColumn, "    4")) << "the delay is on at start-up: each byte counted";
}

// A paste into the macro editor: the keys past its 76 bytes are refused
// with one beep for the lot, so Ctrl-End right behind 2000 pasted
// characters brings the menu back at once (with a beep a key it took 346 s).
TEST_F(MacroE2e, CtrlEndBehindA2000CharacterPasteIsAnsweredAtOnce) {
  ASSERT_TRUE(StartToMainScreen());
  ASSERT_TRUE(WaitForLineOpen());

  std::string text;
  for (int i = 0; i < 2000; ++i) text += static_cast<char>('A' + i * 7 % 26);
  term_.Type(kAltM);
  ASSERT_TRUE(TypeAt(14, 22, "    Selection: ", "m"));
  ASSERT_TRUE(TypeAt(2, 2, " Define/change which macro (1-10, ESC to exit)? ", "1\r"));
  ASSERT_TRUE(TypeAt(2, 2, " Macro #1   Backspace in macro: @", text + kCtrlEnd));
  ASSERT_TRUE(term_.WaitForText(14, 22, "    Selection: M")) << "Ctrl-End answered";

  // The list shows what was kept: the first 76 characters, then the one
  // blank cell before the frame.
  term_.Type("d");
  ASSERT_TRUE(term_.WaitForText(5, 2, "═══")) << "the list's window";
  EXPECT_TRUE(term_.WaitForText(7, 3, text.substr(0, 76) + " ║"));
}

}  // namespace
