// The help screens. The pages go straight into video memory inside one
// full-screen window: each of a page's rows is 75 characters, so a page
// covers the one before it completely and nothing scrolls; the frame and
// its title stay while the pages change.
#include "functions/help_screens.h"

#include "core/program_state.h"
#include "functions/dialog_frame.h"
#include "functions/help_pages.h"
#include "screen/console.h"
#include "screen/screen_primitives.h"
#include "screen/screen_roles.h"

namespace {

constexpr DialogWindow kHelpWindow = {
    1, 1, 80, 25, kFrameColour, 0, 2, 0, " Portlux Help ", 0, kFrameAttr};

// 0-based screen position of a page's first row; the prompt goes on the
// row under its text.
constexpr uint8_t kPageColumn = 2;
constexpr uint8_t kPageRow = 1;

void ShowPage(int page) {
  const HelpRowText* rows = &HelpPages[page * kHelpPageRows];
  for (int r = 0; r < kHelpPageRows - 1; ++r)
    WriteAt(kPageColumn, static_cast<uint8_t>(kPageRow + r), kTextAttr, rows[r].bytes());
  WriteAt(kPageColumn, kPageRow + kHelpPageRows - 1, kHelpPromptAttr,
          rows[kHelpPageRows - 1].bytes());
}

}  // namespace

// Paging only goes forward: any key code shows the next page, and the one
// after the last page ends the help.
void ShowHelp() {
  OpenDialog(kHelpWindow);
  for (int page = 0; page < kHelpPageCount; ++page) {
    ShowPage(page);
    State.CurrentChar = ConsoleReadKey();
  }
  CloseDialog();
}
