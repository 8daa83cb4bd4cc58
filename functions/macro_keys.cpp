// Defining, listing and sending the macro keys.
//
// DefineMacro and DisplayMacros run inside the macro menu, whose window
// already covers the traffic display, so they open plain windows over it
// and close them again. The macro editor draws the text straight into video
// memory, so control bytes and the 00h of an extended key show as their
// code-page glyphs and "@" as itself.
#include "functions/macro_keys.h"

#include <cstdint>

#include "core/line_access.h"
#include "core/program_state.h"
#include "core/status_counts.h"
#include "core/traffic_windows.h"
#include "input/field_editor.h"
#include "platform/pc/keyboard.h"
#include "screen/console.h"
#include "screen/counted_text.h"
#include "screen/screen_primitives.h"
#include "screen/screen_roles.h"
#include "screen/window_stack.h"
#include "serial/serial_driver.h"

namespace {

constexpr uint8_t kDoubleFrame = 2;
constexpr uint8_t kBackspaceMark = '@';

// Screen rows of DefineMacro's windows: the key codes below, the prompt and
// the macro on the top window's two interior rows (screen rows 2 and 3).
constexpr uint8_t kMacroTextRow = 3;
constexpr uint8_t kMacroTextColumn = 2;
constexpr int16_t kNumberFieldColumn = 50;
constexpr int16_t kNumberFieldRow = 2;

void WriteTitle(const char* title) {
  const CountedText<80> text = MakeText<80>(title);
  WindowTitle(text.bytes(), 0, MakeAttr(7, 0));
}

// The key-code reference over the lower part of the screen, screen rows 6
// to 24 from column 3.
void OpenKeyCodeWindow() {
  OpenWindow(1, 5, 80, 25, 7, 0, kDoubleFrame, 0);
  for (int k = 1; k <= kKeyCodeRows; ++k)
    WriteAt(2, static_cast<uint8_t>(k + 4), kTextAttr, KeyCodeTable[k - 1].bytes());
}

// The macro number, 1 to 10, or 0 when the field was left with Esc. An
// empty field or a number out of range runs the field again.
int16_t AskMacroNumber() {
  const FieldText digits = MakeText<255>("0123456789");
  for (;;) {
    FieldText entry;
    KeyCode exitKey = 0;
    EditField(exitKey, digits.bytes(), entry, kFieldAttr, kNumberFieldColumn, kNumberFieldRow, 2, ' ', 0);
    if (exitKey == kKeyEsc) return 0;
    int16_t n = 0;
    for (int i = 0; i < entry.length; ++i) n = static_cast<int16_t>(n * 10 + (entry.chars[i] - '0'));
    if (n >= 1 && n <= 10) return n;
  }
}

void ShowMacroText(const Text80& macro) {
  WriteAt(kMacroTextColumn - 1, kMacroTextRow - 1, kFrameAttr, macro.bytes());
  MoveCursor(macro.length + 1, 2);
}

// Appends `count` bytes when the macro holds fewer than the editor's limit;
// otherwise the refusal's beep (one for a whole paste) and the macro stays
// as it is.
void AppendIfRoom(Text80& macro, const uint8_t* bytes, int count) {
  if (macro.length >= kMacroEditLimit) {
    BeepRefusedKey();
    return;
  }
  for (int i = 0; i < count; ++i) macro.chars[macro.length++] = bytes[i];
}

// The delayed mode's handling of the byte in CurrentChar: a Ctrl-A is a
// pause with nothing sent or counted, any other byte (and a Ctrl-A that is
// an extended key's code) is sent, counted, echoed and followed by the
// character delay.
void SendDelayedByte(bool extendedCode) {
  if (State.CurrentChar == kKeyCtrlA && !extendedCode) {
    ConsoleDelay(kMacroPauseMs);
    return;
  }
  SendByte(State.CurrentChar);
  State.OutCount = static_cast<int16_t>(State.OutCount + 1);
  ShowOutCount();
  if (State.EchoOn == 1) LocalEcho();
  ConsoleDelay(State.CharDelayMs);
}

}  // namespace

void DefineMacro() {
  OpenKeyCodeWindow();
  OpenWindow(1, 1, 80, 4, 7, 0, kDoubleFrame, 0);
  WriteTitle(" Macro Define/Change ");
  SetTextColour(kTextColour);
  ConsoleWriteText(" Define/change which macro (1-10, ESC to exit)? ");
  const int16_t n = AskMacroNumber();
  if (n != 0) {
    ClearViewport();
    ConsoleWriteText(" Macro #");
    if (n >= 10) ConsoleWriteChar(static_cast<uint8_t>('0' + n / 10));
    ConsoleWriteChar(static_cast<uint8_t>('0' + n % 10));
    ConsoleWriteText("   Backspace in macro: @    Ctl-A: Pause 1 second    Ctl-End: Exit");
    MoveCursor(1, 2);
    EditMacroText(n);
  }
  CloseWindow();
  CloseWindow();
}

void EditMacroText(int16_t n) {
  Text80& macro = State.Macros[n];
  ShowMacroText(macro);
  for (;;) {
    State.CurrentChar = ConsoleReadKey();
    if (State.CurrentChar == kExtendedKey) {
      State.CurrentChar = ConsoleReadKey();
      if (State.CurrentChar == kScanCtrlEnd) return;
      const uint8_t pair[2] = {kExtendedKey, State.CurrentChar};
      AppendIfRoom(macro, pair, 2);
    } else if (State.CurrentChar == kKeyBackspace) {
      // One byte at a time: an extended key takes two Backspaces.
      if (macro.length == 0) {
        BeepRefusedKey();
      } else {
        --macro.length;
        ConsoleWriteText("\b ");
      }
    } else {
      AppendIfRoom(macro, &State.CurrentChar, 1);
    }
    ShowMacroText(macro);
  }
}

void DisplayMacros() {
  OpenWindow(1, 5, 80, 18, 7, 0, kDoubleFrame, 0);
  WriteTitle(" Display Macros ");
  for (int i = 1; i <= 10; ++i) WriteAt(2, static_cast<uint8_t>(i + 5), kFrameAttr, State.Macros[i].bytes());
  // Each key's digit on the frame's left edge: macro 10 is Alt-0.
  for (int i = 1; i <= 10; ++i) {
    const uint8_t digit[2] = {1, static_cast<uint8_t>('0' + i % 10)};
    WriteAt(0, static_cast<uint8_t>(i + 5), kTextAttr, digit);
  }
  SetTextColour(kTextColour);
  MoveCursor(27, 12);
  ConsoleWriteText("Press any key to exit...");
  State.CurrentChar = ConsoleReadKey();
  CloseWindow();
}

void SendMacro(int16_t n) {
  const Text80& macro = State.Macros[n];
  // The byte after a 00h is an extended key's code and goes out as stored,
  // even where it reads as "@" (F6, code 64) or Ctrl-A.
  bool extendedCode = false;
  for (int i = 0; i < macro.length; ++i) {
    const uint8_t stored = macro.chars[i];
    const uint8_t byte = stored == kBackspaceMark && !extendedCode ? static_cast<uint8_t>(kKeyBackspace) : stored;
    if (!State.MacroDelayOn) {
      SendByte(byte);
    } else {
      State.CurrentChar = byte;
      SendDelayedByte(extendedCode);
      // At most one received byte per macro byte; the rest wait for the
      // main loop.
      if (CharReady(State.PortIndex)) ShowReceivedByte();
    }
    extendedCode = stored == kExtendedKey && !extendedCode;
  }
}
