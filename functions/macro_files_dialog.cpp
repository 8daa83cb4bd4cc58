// Loading and saving macro files from the macro menu. Both dialogs open the
// same window over the menu (which already keeps the traffic display's
// cursor) and edit the remembered name in the same field; a message stays
// for two seconds before the window closes.
#include "functions/macro_files_dialog.h"

#include <cstdint>

#include "core/program_state.h"
#include "core/settings_files.h"
#include "functions/file_names.h"
#include "input/field_editor.h"
#include "screen/console.h"
#include "screen/counted_text.h"
#include "screen/screen_primitives.h"
#include "screen/screen_roles.h"
#include "screen/window_stack.h"

namespace {

constexpr uint32_t kMessageMs = 2000;
constexpr int16_t kNameFieldColumn = 39;
constexpr int16_t kNameFieldRow = 12;
constexpr int16_t kNameFieldWidth = 40;

// The window, its title and prompt; then the name field, starting from
// MacroFileName. Returns the key that ended the field, the edited name in
// `name`.
KeyCode AskFileName(const char* title, const char* prompt, FieldText& name) {
  OpenWindow(1, 11, 80, 14, 7, 0, 2, 0);
  const CountedText<80> titleText = MakeText<80>(title);
  WindowTitle(titleText.bytes(), 0, MakeAttr(7, 0));
  SetTextColour(kTextColour);
  MoveCursor(1, 1);
  ConsoleWriteText(prompt);
  const FieldText allowed = MakeText<255>(FileNameChars);
  name.length = State.MacroFileName.length;
  for (int i = 0; i < name.length; ++i) name.chars[i] = State.MacroFileName.chars[i];
  KeyCode exitKey = 0;
  EditField(exitKey, allowed.bytes(), name, kFieldAttr, kNameFieldColumn, kNameFieldRow, kNameFieldWidth,
            ' ', kFileNameOptions);
  return exitKey;
}

// The field holds at most 40 characters, or the longer name it was given
// (MacroFileName has room for 80).
Text80 AsFileName(const FieldText& name) {
  Text80 text;
  text.length = name.length < sizeof text.chars ? name.length : sizeof text.chars;
  for (int i = 0; i < text.length; ++i) text.chars[i] = name.chars[i];
  return text;
}

// " NAME" and the rest of a message about the file.
void WriteAboutFile(const Text80& name, const char* what) {
  ConsoleWriteChar(' ');
  ConsoleWrite(name.chars, name.length);
  ConsoleWriteText(what);
}

}  // namespace

void LoadMacrosDialog() {
  FieldText name;
  const KeyCode exitKey = AskFileName(" Load Macro File ", " Name of file to load (ESC to exit): ", name);
  State.MacroFileName = AsFileName(name);  // offered next time, even after Esc
  ConsoleWriteText("\r\n");
  if (exitKey != kKeyEsc) {
    if (FileExists(State.MacroFileName.bytes())) {
      ReadMacroFile(State.MacroFileName.bytes());
      ConsoleWriteText(" Macros have been loaded.");
    } else {
      ConsoleWriteText("\r\n");
      WriteAboutFile(State.MacroFileName, " doesn't exist!");
      Beep(2);
    }
    ConsoleDelay(kMessageMs);
  }
  CloseWindow();
}

void SaveMacrosDialog() {
  FieldText name;
  const KeyCode exitKey = AskFileName(" Save Macro File ", " Name of file to save (ESC to exit): ", name);
  if (name.length != 0 && exitKey != kKeyEsc) {
    const Text80 fileName = AsFileName(name);
    ConsoleWriteText("\r\n");
    // A save that cannot be done leaves the program running with the
    // macros and the remembered name as they were, so nothing is lost.
    if (WriteMacroFile(fileName.bytes())) {
      State.MacroFileName = fileName;
      ConsoleWriteText(" Macros have been saved.");
    } else {
      WriteAboutFile(fileName, " could not be saved!");
      Beep(2);
    }
    ConsoleDelay(kMessageMs);
  }
  CloseWindow();
}
