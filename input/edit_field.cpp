// The field editor on the screen: keys read from the console, the field
// drawn straight into video memory at absolute positions (the console's
// viewport and colours are left alone), the cursor placed on the edited
// character, and the cursor shape following the insert mode.
#include "input/field_editor.h"
#include "platform/pc/bios_video.h"
#include "platform/pc/video_memory.h"
#include "screen/console.h"
#include "screen/screen_primitives.h"

namespace {

constexpr int kLastCell = kScreenColumns * kScreenRows - 1;

// The cursor goes on the cell where character `pos` is shown. A text longer
// than the field runs on past the end of the row, as WriteAt draws it, so
// the cursor follows it there; it never leaves the screen. Inside the
// console's viewport the console cursor moves too, so that console output
// after the field continues from the cursor.
void PlaceCursor(int16_t column, int16_t row, int pos) {
  int cell = (row - 1) * kScreenColumns + (column - 1) + pos;
  if (cell < 0) cell = 0;
  if (cell > kLastCell) cell = kLastCell;
  int screenColumn = cell % kScreenColumns;
  int screenRow = cell / kScreenColumns;
  BiosSetCursorPosition(static_cast<uint8_t>(screenRow), static_cast<uint8_t>(screenColumn));
  MoveCursor(screenColumn + 1 - Console.left + 1, screenRow + 1 - Console.top + 1);
}

void WriteField(int16_t column, int16_t row, uint8_t attribute, const FieldDisplay& display) {
  WriteAt(static_cast<uint8_t>(column - 1), static_cast<uint8_t>(row - 1), attribute, display.bytes());
}

}  // namespace

KeyCode ReadKeyCode() {
  uint8_t key = ConsoleReadKey();
  if (key != 0) return key;
  return static_cast<KeyCode>(kExtendedKeyBase + ConsoleReadKey());
}

void ShowField(int16_t column, int16_t row, uint8_t attribute, uint8_t fill, const FieldEditor& editor) {
  WriteField(column, row, attribute, EditingDisplay(editor, fill));
  PlaceCursor(column, row, editor.pos);
}

void EditField(KeyCode& exitKey, const uint8_t* allowed, FieldText& text, uint8_t attribute,
               int16_t column, int16_t row, int16_t width, uint8_t fill, FieldOptions options) {
  FieldEditor editor;
  BeginFieldEdit(editor, text, allowed, width, options);
  KeyCode key = 0;
  bool done = false;
  while (!done) {
    text = editor.text;  // the caller's text is the edited one at every wait
    ShowField(column, row, attribute, fill, editor);
    bool wasInsert = editor.InsertMode;
    done = FieldEditorKey(editor, ReadKeyCode(), key);
    if (editor.InsertMode != wasInsert)
      SetCursorSize(editor.InsertMode ? kInsertCursorLines : kOverwriteCursorLines);
  }
  text = editor.text;
  WriteField(column, row, attribute, FinalDisplay(editor));
  exitKey = key;
  SetCursorSize(kOverwriteCursorLines);
}
