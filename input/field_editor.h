// The one-line field editor every dialog uses: a text edited in place in a
// field of fixed width at an absolute screen position, with an allowed set of
// characters, insert and overwrite modes, cursor and deletion keys, and the
// key that ended the editing handed back to the caller.
//
// How it is built: the editing itself is a plain record (`FieldEditor`) and
// a key handler (`FieldEditorKey`) that knows no screen and no keyboard, so
// every key of the table can be driven by a test. `EditField` is the loop
// around it: `ShowField` draws the field straight into video memory and
// places the cursor, `ReadKeyCode` reads the next key from the console, and
// the final display is written when the editing ends.
#pragma once
#include <cstdint>
#include <initializer_list>

#include "platform/pc/keyboard.h"
#include "screen/counted_text.h"

// The edited text: a counted text of capacity 255.
using FieldText = CountedText<255>;
// What a field shows: at most one screen row's worth of cells.
using FieldDisplay = CountedText<80>;

// Members of `FieldOptions`; the set holds member n in bit n. Members 0, 3
// and 4 exist in the set but have no effect.
enum class FieldOption : uint8_t {
  UpperCase = 1,     // a-z typed are taken as A-Z before anything else
  MustFill = 2,      // only Esc ends the editing while the text is short
  AutoExit = 5,      // a key that leaves the text width long ends the editing
  RightJustify = 6,  // the final display is right-aligned in the field
  KeepText = 7,      // the text passed in is edited; otherwise it is emptied
};
using FieldOptions = uint8_t;

constexpr FieldOptions FieldSet(std::initializer_list<FieldOption> members) {
  FieldOptions set = 0;
  for (FieldOption m : members) set = static_cast<FieldOptions>(set | (1u << static_cast<unsigned>(m)));
  return set;
}
constexpr bool HasOption(FieldOptions options, FieldOption member) {
  return (options >> static_cast<unsigned>(member)) & 1u;
}

// Where Ctrl-Left and Ctrl-Right stop: just after one of these.
constexpr char WordSeparators[] = " ,-./:=\\_";
bool IsWordSeparator(uint8_t ch);

// Cursor shapes (scan lines) of the two modes.
constexpr uint8_t kOverwriteCursorLines = 2;
constexpr uint8_t kInsertCursorLines = 5;

// The state of one editing call.
struct FieldEditor {
  FieldText text;
  FieldText allowed;  // empty: every printable character
  int16_t width;
  FieldOptions options;
  int pos;  // characters before the cursor, 0..length
  bool InsertMode;
  // Cells the field covers on the screen: the width, or a longer text
  // passed in (at most 80). The text never grows past it, and when such a
  // text is shortened the cells where its end was are blanked.
  int16_t cells;
};

// Start of a call: overwrite mode, the cursor on the first character, and
// the text emptied unless `KeepText` is in the options. `allowed` is a
// counted text (length byte, then the characters).
void BeginFieldEdit(FieldEditor& editor, const FieldText& text, const uint8_t* allowed,
                    int16_t width, FieldOptions options);
// Acts on one key. True when the editing has ended; `exitKey` is then the
// key that ended it (0 never ends it: `MustFill` turns a refused exit into 0).
bool FieldEditorKey(FieldEditor& editor, KeyCode key, KeyCode& exitKey);
// The cursor position after Ctrl-Right (forward) or Ctrl-Left from `pos`.
int NextWordStop(const FieldText& text, int pos, bool forward);
// The field while editing: the text, then fill characters up to the
// field's cells, cut to 80.
FieldDisplay EditingDisplay(const FieldEditor& editor, uint8_t fill);
// The field once editing has ended: the text padded with spaces to the
// width (spaces first with `RightJustify`), then to the field's cells, cut
// to 80.
FieldDisplay FinalDisplay(const FieldEditor& editor);

// Reads one key through the console as a key code.
KeyCode ReadKeyCode();
// Draws the field at 1-based (column, row) and puts the cursor on the
// editor's pos.
void ShowField(int16_t column, int16_t row, uint8_t attribute, uint8_t fill, const FieldEditor& editor);
// Edits `text` in place at 1-based screen (column, row). The text keeps the
// edited value whatever key ended the editing, Esc included; callers that
// want Esc to cancel edit a copy. Leaves the cursor at 2 scan lines.
void EditField(KeyCode& exitKey, const uint8_t* allowed, FieldText& text, uint8_t attribute,
               int16_t column, int16_t row, int16_t width, uint8_t fill, FieldOptions options);
