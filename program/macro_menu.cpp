// The macro menu. The selection is read as single key codes, so an extended
// key counts as its 00h (no selection, ignored) and then its code: Right
// arrow (4Dh) reads as M, Del (53h) as S, F10 (44h) as D and Ins (52h) as
// R. The menu ends when CurrentChar is R after the action, which lets a
// function that reads a key of its own (the macro display leaves the key
// that closed it there) end the menu too.
#include "program/macro_menu.h"

#include <cstdint>

#include "core/program_state.h"
#include "functions/dialog_frame.h"
#include "functions/macro_files_dialog.h"
#include "functions/macro_keys.h"
#include "screen/console.h"
#include "screen/screen_roles.h"

namespace {

constexpr DialogWindow kMacroMenuWindow = {
    21, 8, 58, 15, 7, 0, 2, 0, " Macro Processing ", 0, kFrameAttr};

constexpr const char* kMenuLines[] = {
    " [M]acro key define/change.", " [L]oad macro definitions file.",
    " [S]ave macro definitions to file.", " [D]isplay all macros.", " [R]eturn to Portlux"};
constexpr const char* kSelectionPrompt = "    Selection: ";
// Just after the prompt, in the window's viewport.
constexpr int kSelectionColumn = 16;
constexpr int kSelectionRow = 6;

struct MenuChoice {
  uint8_t letter;
  void (*action)();  // nullptr: nothing to do
};

const MenuChoice kMenuChoices[] = {
    {'M', DefineMacro},
    {'L', LoadMacrosDialog},
    {'S', SaveMacrosDialog},
    {'D', DisplayMacros},
    {'R', nullptr},  // back to the traffic display
};

// Waits for a key that is a selection (a-z taken as A-Z); other keys are
// ignored without a sound. Returns its row of kMenuChoices.
const MenuChoice& ReadSelection() {
  for (;;) {
    MoveCursor(kSelectionColumn, kSelectionRow);
    uint8_t key = ConsoleReadKey();
    if (key >= 'a' && key <= 'z') key = static_cast<uint8_t>(key - 'a' + 'A');
    State.CurrentChar = key;
    for (const MenuChoice& choice : kMenuChoices)
      if (choice.letter == key) return choice;
  }
}

}  // namespace

void MacroMenu() {
  OpenDialog(kMacroMenuWindow);
  SetTextColour(kTextColour);
  for (const char* line : kMenuLines) {
    ConsoleWriteText(line);
    ConsoleWriteText("\r\n");
  }
  ConsoleWriteText(kSelectionPrompt);
  do {
    const MenuChoice& choice = ReadSelection();
    ConsoleWriteChar(choice.letter);  // stays shown until the next selection
    if (choice.action != nullptr) choice.action();
  } while (State.CurrentChar != 'R');
  CloseDialog();
}
