#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/field_editor.h"
#include "platform/headless/headless_host.h"
#include "platform/pc/bios_video.h"
#include "platform/pc/video_memory.h"
#include "screen/console.h"
#include "screen/screen_primitives.h"
#include "tests/input/key_script.h"
#include "tests/support/counted_texts.h"
#include "tests/support/screen_cells.h"

namespace {

constexpr FieldOptions kNone = 0;
constexpr FieldOptions kKeep = FieldSet({FieldOption::KeepText});
constexpr FieldOptions kUpperKeep = FieldSet({FieldOption::UpperCase, FieldOption::KeepText});
constexpr FieldOptions kMustFillKeep = FieldSet({FieldOption::MustFill, FieldOption::KeepText});
constexpr FieldOptions kAutoExit = FieldSet({FieldOption::AutoExit});
constexpr FieldOptions kAutoExitKeep = FieldSet({FieldOption::AutoExit, FieldOption::KeepText});
constexpr FieldOptions kRightKeep = FieldSet({FieldOption::RightJustify, FieldOption::KeepText});
constexpr const char* kDigits = "0123456789";

// Where the fields of these tests sit: 1-based screen column and row.
constexpr int16_t kColumn = 37;
constexpr int16_t kRow = 14;
// The fill character used here, so that the editing display is told from
// the final one (which pads with spaces).
constexpr uint8_t kFill = '.';

// A key script run on a field. `ends` says whether the script's last key
// ends the editing; otherwise the editor waits for more and the field shows
// its editing display.
struct Script {
  const char* name;
  const char* preset;
  const char* allowed;
  int16_t width;
  FieldOptions options;
  std::vector<KeyCode> keys;
  const char* text;  // the edited text afterwards
  int pos;
  bool ends;
  KeyCode exitKey;      // when it ends
  const char* display;  // the field's cells afterwards
  // Where the screen cursor is left, when not on pos: it stays where the
  // field was last drawn, before a key that both moved it and ended.
  int cursorPos = -1;
};

const std::vector<Script>& Scripts() {
  static const std::vector<Script> scripts = {
      // Start of a call.
      {"without KeepText the field starts empty", "1200", kDigits, 5, kNone, {}, "", 0, false, 0, "....."},
      {"a kept text shows with its fill", "1200", kDigits, 5, kKeep, {}, "1200", 0, false, 0, "1200."},
      // Overwrite and insert.
      {"overwrite replaces the first digit", "1200", kDigits, 5, kKeep, {'9'}, "9200", 1, false, 0, "9200."},
      {"overwrite past the end lengthens", "1200", kDigits, 5, kKeep, {kKeyEnd, '5', kKeyEnter}, "12005", 5, true,
       kKeyEnter, "12005"},
      {"overwrite at pos = width is ignored", "12005", kDigits, 5, kKeep, {kKeyEnd, '7', kKeyEnter}, "12005", 5,
       true, kKeyEnter, "12005"},
      {"insert before the cursor", "120", kDigits, 5, kKeep, {kKeyRight, kKeyIns, '9', kKeyEnter}, "1920", 2, true,
       kKeyEnter, "1920 "},
      {"insert into a full text does nothing", "12005", kDigits, 5, kKeep, {kKeyIns, '7', kKeyEnter}, "12005", 0,
       true, kKeyEnter, "12005"},
      {"Ins twice is overwrite again", "120", kDigits, 5, kKeep, {kKeyIns, kKeyIns, '9', kKeyEnter}, "920", 1, true,
       kKeyEnter, "920  "},
      // Allowed sets and upper-casing.
      {"a character outside the set is ignored", "1", "12", 1, kKeep, {'3', kKeyEnter}, "1", 0, true, kKeyEnter,
       "1"},
      {"UpperCase turns e into E", "N", "OEN", 1, kUpperKeep, {'e', kKeyEnter}, "E", 1, true, kKeyEnter, "E"},
      {"without UpperCase e is not in OEN", "N", "OEN", 1, kKeep, {'e', kKeyEnter}, "N", 0, true, kKeyEnter, "N"},
      {"an empty set takes every printable", "", "", 4, kKeep, {'a', '~', ' ', 'Z', kKeyEnter}, "a~ Z", 4, true,
       kKeyEnter, "a~ Z"},
      {"codes above 126 are not typed", "", "", 4, kKeep, {0x82, 0xE1, kKeyEnter}, "", 0, true, kKeyEnter, "    "},
      // Cursor keys and deletion at the edges and inside.
      {"Backspace, Left and Home at pos 0", "12", kDigits, 5, kKeep, {kKeyBackspace, kKeyLeft, kKeyHome, kKeyEnter},
       "12", 0, true, kKeyEnter, "12   "},
      {"Del and Right at the end", "12", kDigits, 5, kKeep, {kKeyEnd, kKeyDel, kKeyRight, kKeyEnter}, "12", 2, true,
       kKeyEnter, "12   "},
      {"Backspace deletes before the cursor", "1234", kDigits, 5, kKeep, {kKeyEnd, kKeyLeft, kKeyBackspace, kKeyEnter},
       "124", 2, true, kKeyEnter, "124  "},
      {"Del deletes under the cursor", "1234", kDigits, 5, kKeep, {kKeyRight, kKeyDel, kKeyEnter}, "134", 1, true,
       kKeyEnter, "134  "},
      {"Ctrl-F, S, G, A, D as End, Left, Del, Home, Right", "1234", kDigits, 5, kKeep,
       {kKeyCtrlF, kKeyCtrlS, kKeyCtrlG, kKeyCtrlA, kKeyCtrlD, kKeyEnter}, "123", 1, true, kKeyEnter, "123  "},
      {"Ctrl-Backspace empties the text", "1234", kDigits, 5, kKeep, {kKeyEnd, kKeyCtrlBackspace}, "", 0, false, 0,
       "....."},
      {"Ctrl-End removes from the cursor on", "1234", kDigits, 5, kKeep, {kKeyRight, kKeyCtrlEnd, kKeyEnter}, "1", 1,
       true, kKeyEnter, "1    "},
      // Word stops.
      {"Ctrl-Right stops on the second word", "AB CD", "", 10, kKeep, {kKeyCtrlRight, kKeyEnter}, "AB CD", 3, true,
       kKeyEnter, "AB CD     "},
      {"a second Ctrl-Right stops at the end", "AB CD", "", 10, kKeep, {kKeyCtrlRight, kKeyCtrlRight, kKeyEnter},
       "AB CD", 5, true, kKeyEnter, "AB CD     "},
      {"each separator of a run is a stop", "A.B//C", "", 10, kKeep,
       {kKeyEnd, kKeyCtrlLeft, kKeyCtrlLeft, kKeyCtrlLeft, kKeyEnter}, "A.B//C", 2, true, kKeyEnter, "A.B//C    "},
      {"Ctrl-Left runs to the start", "AB CD", "", 10, kKeep,
       {kKeyEnd, kKeyCtrlLeft, kKeyCtrlLeft, kKeyCtrlLeft, kKeyEnter}, "AB CD", 0, true, kKeyEnter, "AB CD     "},
      // The keys that end the editing, and those that do not.
      {"Tab ends", "7", kDigits, 3, kKeep, {kKeyTab}, "7", 0, true, kKeyTab, "7  "},
      {"Shift-Tab ends", "7", kDigits, 3, kKeep, {kKeyShiftTab}, "7", 0, true, kKeyShiftTab, "7  "},
      {"Up ends", "7", kDigits, 3, kKeep, {kKeyUp}, "7", 0, true, kKeyUp, "7  "},
      {"Down ends", "7", kDigits, 3, kKeep, {kKeyDown}, "7", 0, true, kKeyDown, "7  "},
      {"Alt and function keys change nothing", "12", kDigits, 5, kKeep, {kKeyAltX, kKeyF1}, "12", 0, false, 0,
       "12..."},
      {"Esc leaves the edited text", "1200", kDigits, 5, kKeep, {'9', kKeyEsc}, "9200", 1, true, kKeyEsc, "9200 "},
      // MustFill, AutoExit, RightJustify.
      {"MustFill refuses Enter on a short text", "", kDigits, 2, kMustFillKeep, {'1', kKeyEnter}, "1", 1, false, 0,
       "1."},
      {"MustFill lets Esc end", "", kDigits, 2, kMustFillKeep, {'1', kKeyEnter, kKeyEsc}, "1", 1, true, kKeyEsc,
       "1 "},
      {"MustFill takes Enter on a full text", "", kDigits, 2, kMustFillKeep, {'1', '2', kKeyEnter}, "12", 2, true,
       kKeyEnter, "12"},
      {"AutoExit ends on the filling key", "", kDigits, 2, kAutoExit, {'1', '2'}, "12", 2, true, '2', "12", 1},
      {"AutoExit ends a full preset on any key", "12", kDigits, 2, kAutoExitKeep, {kKeyRight}, "12", 1, true,
       kKeyRight, "12", 0},
      {"AutoExit waits while a key shortens", "12", kDigits, 2, kAutoExitKeep, {kKeyDel}, "2", 0, false, 0, "2."},
      {"RightJustify pads in front at the end", "12", kDigits, 5, kRightKeep, {kKeyEnter}, "12", 0, true, kKeyEnter,
       "   12"},
      {"RightJustify does not change editing", "12", kDigits, 5, kRightKeep, {}, "12", 0, false, 0, "12..."},
      // A text longer than the field.
      {"a long text shows whole, without fill", "1234567", kDigits, 3, kKeep, {}, "1234567", 0, false, 0,
       "1234567"},
      {"a long text shortens but takes no character", "1234567", kDigits, 3, kKeep,
       {kKeyEnd, '9', kKeyBackspace, kKeyEnter}, "123456", 6, true, kKeyEnter, "123456 "},
      {"a shortened long text shows fill where its end was", "1234567", kDigits, 3, kKeep,
       {kKeyEnd, kKeyBackspace, kKeyBackspace}, "12345", 5, false, 0, "12345.."},
      {"a long text with RightJustify", "1234567", kDigits, 3, kRightKeep, {kKeyCtrlBackspace, '1', kKeyEnter}, "1",
       1, true, kKeyEnter, "  1    "},
      {"typing at pos < width overwrites a long text", "1234567", kDigits, 3, kKeep, {'9', kKeyEnter}, "9234567",
       1, true, kKeyEnter, "9234567"},
  };
  return scripts;
}

FieldText TextOf(const char* s) { return MakeText<255>(s); }

// The field's row before each run: '#' in every cell, so that what the
// field wrote, and where it stopped, shows.
void MarkFieldRow() {
  std::string marks(80, '#');
  auto row = MakeText<80>(marks.c_str());
  WriteAt(0, kRow - 1, 0x07, row.bytes());
}

std::string FieldCells(int count) { return kScreen.Text(kColumn, kRow, count); }

// The key handler alone, without a screen: every key of the script is
// taken, and the editing ends on the last one exactly when the script says.
TEST(FieldEditorKeys, ScriptsWithoutAScreen) {
  for (const Script& s : Scripts()) {
    SCOPED_TRACE(s.name);
    FieldEditor editor;
    auto allowed = MakeText<255>(s.allowed);
    BeginFieldEdit(editor, TextOf(s.preset), allowed.bytes(), s.width, s.options);
    KeyCode exitKey = 0xFFFF;
    bool done = false;
    for (size_t i = 0; i < s.keys.size(); ++i) {
      ASSERT_FALSE(done) << "ended before key " << i;
      done = FieldEditorKey(editor, s.keys[i], exitKey);
    }
    EXPECT_EQ(done, s.ends);
    EXPECT_EQ(StringOf(editor.text), s.text);
    EXPECT_EQ(editor.pos, s.pos);
    if (s.ends) {
      EXPECT_EQ(exitKey, s.exitKey);
      EXPECT_EQ(StringOf(FinalDisplay(editor)), s.display);
    } else {
      EXPECT_EQ(StringOf(EditingDisplay(editor, kFill)), s.display);
    }
  }
}

class EditFieldTest : public ::testing::Test {
 protected:
  HeadlessHost* host = nullptr;
  void SetUp() override {
    host = &ResetHeadless();
    ConsoleInit();
    SetCursorSize(kOverwriteCursorLines);
  }

  // EditField on a fresh screen with the script typed; false when it was
  // still waiting for a key when the script ran out.
  bool Run(const Script& s, FieldText& text, KeyCode& exitKey) {
    TypeKeys(*host, s.keys);
    auto allowed = MakeText<255>(s.allowed);
    try {
      EditField(exitKey, allowed.bytes(), text, 0x70, kColumn, kRow, s.width, kFill, s.options);
      return true;
    } catch (const HeadlessStall&) {
      return false;
    }
  }
};

// The same scripts through the console and the screen: the caller's text,
// the exit key, the cells of the field and the cursor on the screen.
TEST_F(EditFieldTest, ScriptsOnTheScreen) {
  for (const Script& s : Scripts()) {
    SCOPED_TRACE(s.name);
    SetUp();
    MarkFieldRow();
    FieldText text = TextOf(s.preset);
    KeyCode exitKey = 0xFFFF;
    bool ended = Run(s, text, exitKey);
    EXPECT_EQ(ended, s.ends);
    EXPECT_FALSE(host->InputLeft());
    EXPECT_EQ(StringOf(text), s.text);
    if (s.ends) {
      EXPECT_EQ(exitKey, s.exitKey);
    }
    std::string display = s.display;
    EXPECT_EQ(FieldCells(static_cast<int>(display.size()) + 1), display + '#');
    EXPECT_EQ(Cursor.row, kRow - 1);
    EXPECT_EQ(Cursor.column, kColumn - 1 + (s.cursorPos >= 0 ? s.cursorPos : s.pos));
    EXPECT_TRUE(host->tones.empty());  // refused keys make no sound
  }
}

TEST_F(EditFieldTest, FieldAttributeAndConsoleLeftAlone) {
  SetViewport(14, 10, 66, 18);
  SetTextColour(14);
  ConsoleState before = Console;
  Script s{"", "12", kDigits, 5, kKeep, {'3', kKeyEnter}, "", 0, true, 0, ""};
  FieldText text = TextOf(s.preset);
  KeyCode exitKey;
  ASSERT_TRUE(Run(s, text, exitKey));
  EXPECT_TRUE(kScreen.RunHasAttr(kColumn, kRow, 5, 0x70));
  EXPECT_EQ(Console.left, before.left);
  EXPECT_EQ(Console.top, before.top);
  EXPECT_EQ(Console.right, before.right);
  EXPECT_EQ(Console.bottom, before.bottom);
  EXPECT_EQ(Console.attribute, before.attribute);
  // The console cursor follows the field's cursor: output continues after
  // the typed character.
  ConsoleWriteText("x");
  EXPECT_EQ(kScreen.Char(kColumn + 1, kRow), 'x');
}

TEST_F(EditFieldTest, InsertModeCursorAndTwoLinesAtTheEnd) {
  FieldText text = TextOf("12");
  KeyCode exitKey;
  // Colour display: a cell of 8 scan lines, 0-7.
  EXPECT_FALSE(Run({"", "12", kDigits, 5, kKeep, {kKeyIns}, "", 0, false, 0, ""}, text, exitKey));
  EXPECT_EQ(Cursor.startLine, 3);
  EXPECT_EQ(Cursor.endLine, 7);
  SetUp();
  EXPECT_FALSE(Run({"", "12", kDigits, 5, kKeep, {kKeyIns, kKeyIns}, "", 0, false, 0, ""}, text, exitKey));
  EXPECT_EQ(Cursor.startLine, 6);
  SetUp();
  EXPECT_TRUE(Run({"", "12", kDigits, 5, kKeep, {kKeyIns, kKeyEnter}, "", 0, true, 0, ""}, text, exitKey));
  EXPECT_EQ(Cursor.startLine, 6);
  EXPECT_EQ(Cursor.endLine, 7);
}

// A text longer than the field runs on past the end of the row; the cursor
// follows it there and never leaves the screen.
TEST_F(EditFieldTest, CursorOfALongTextStaysOnTheScreen) {
  std::string eighty(80, '5');
  FieldText text = TextOf(eighty.c_str());
  TypeKeys(*host, {kKeyEnd});
  auto allowed = MakeText<255>(kDigits);
  KeyCode exitKey;
  EXPECT_THROW(EditField(exitKey, allowed.bytes(), text, 0x70, 40, 3, 5, ' ', kKeep), HeadlessStall);
  EXPECT_EQ(Cursor.row, 3);  // 80 cells on from column 40 of row 3
  EXPECT_EQ(Cursor.column, 39);

  SetUp();
  TypeKeys(*host, {kKeyEnd});
  EXPECT_THROW(EditField(exitKey, allowed.bytes(), text, 0x70, 70, 25, 5, ' ', kKeep), HeadlessStall);
  EXPECT_EQ(Cursor.row, 24);  // the last cell of the screen
  EXPECT_EQ(Cursor.column, 79);
}

TEST(NextWordStop, EverySeparatorIsAStopAndNothingElse) {
  for (const char* sep = WordSeparators; *sep != '\0'; ++sep) {
    std::string s = std::string("ab") + *sep + "cd";
    FieldText t = TextOf(s.c_str());
    EXPECT_EQ(NextWordStop(t, 0, true), 3) << s;
    EXPECT_EQ(NextWordStop(t, 5, false), 3) << s;
  }
  EXPECT_EQ(std::string(WordSeparators).size(), 9u);
  for (const char* other : {"ab;cd", "ab\tcd", "ab|cd"}) {
    FieldText t = TextOf(other);
    EXPECT_EQ(NextWordStop(t, 0, true), 5) << other;
    EXPECT_EQ(NextWordStop(t, 5, false), 0) << other;
  }
  FieldText t = TextOf("ab cd");
  EXPECT_EQ(NextWordStop(t, 0, false), 0);
  EXPECT_EQ(NextWordStop(t, 5, true), 5);
}

TEST(FieldSet, MembersAreBitsOfOneByte) {
  EXPECT_EQ(FieldSet({FieldOption::UpperCase, FieldOption::KeepText}), 0x82);
  EXPECT_EQ(FieldSet({FieldOption::MustFill, FieldOption::AutoExit, FieldOption::RightJustify}), 0x64);
  // Members 0, 3 and 4 have no effect.
  FieldEditor editor;
  auto allowed = MakeText<255>("");
  BeginFieldEdit(editor, TextOf("ab"), allowed.bytes(), 2, 0x19 | kKeep);
  KeyCode exitKey = 0;
  EXPECT_FALSE(FieldEditorKey(editor, 'c', exitKey));
  EXPECT_EQ(StringOf(editor.text), "cb");
  EXPECT_TRUE(FieldEditorKey(editor, kKeyEnter, exitKey));
}

}  // namespace
