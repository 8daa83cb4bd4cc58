// The command keys. The main loop has read the 00h of an extended key; the
// code after it picks a row of the command table, and a code that is in no
// row goes to the line as a byte. The switches, clearing the display and
// the change of line parameters are done here; the other rows call the
// operator functions.
#include "program/command_key.h"

#include "core/capture_file.h"
#include "core/line_access.h"
#include "core/program_state.h"
#include "core/status_counts.h"
#include "core/traffic_windows.h"
#include "functions/comm_parameters_dialog.h"
#include "functions/dialog_frame.h"
#include "functions/dos_shell.h"
#include "functions/help_screens.h"
#include "functions/information_screen.h"
#include "functions/input_filters_dialog.h"
#include "functions/macro_keys.h"
#include "functions/transmit_file.h"
#include "platform/pc/keyboard.h"
#include "program/grab_mode.h"
#include "program/macro_menu.h"
#include "program/shutdown.h"
#include "program/switch_notice.h"
#include "screen/console.h"
#include "screen/counted_text.h"
#include "screen/screen_primitives.h"
#include "screen/screen_roles.h"

namespace {

constexpr DialogWindow kLineParamsWindow = {
    13, 11, 67, 20, 7, 0, 2, 0, " Change Comm Parameters ", 0, kFrameAttr};

// Alt-E: no window; the Echo field of the status line shows the new state
// ("ON " covers all of "OFF").
void EchoSwitch() {
  State.EchoOn = State.EchoOn ? 0 : 1;
  const CountedText<3> text = MakeText<3>(State.EchoOn ? "ON " : "OFF");
  WriteAt(kEchoFieldColumn, kStatusRow, kStatusFieldAttr, text.bytes());
}

// Alt-D: whether macros and file transmission wait CharDelayMs between
// characters.
void DelaySwitch() {
  State.MacroDelayOn = State.MacroDelayOn ? 0 : 1;
  ShowSwitchNotice(State.MacroDelayOn ? " Delay on" : " Delay off");
}

// Alt-P: the port is closed while the dialog runs (bytes arriving then are
// lost) and opened again with what was entered, perhaps the other port.
void ChangeLineParameters() {
  CloseLine();
  OpenDialog(kLineParamsWindow);
  ConsoleWriteText("\r\n");  // the first prompt on screen row 13, as at start-up
  CommParametersDialog();
  CloseDialog();
  OpenLine();
}

// Alt-C: both areas blank with their cursors at the top left, both counts
// zero. Grab mode, echo and the capture file stay as they are.
void ClearTraffic() {
  SwitchToHex();
  ClearViewport();
  SwitchToAscii();
  ClearViewport();
  State.InCount = 0;
  State.OutCount = 0;
  ShowInCount();
  ShowOutCount();
}

// An extended key that is no command: its code alone goes to the line,
// counted, captured in grab mode and echoed whatever the echo switch says.
void SendExtendedCode() {
  SendByte(State.CurrentChar);
  if (State.CaptureOn) CaptureAppend(State.CurrentChar);
  State.OutCount = static_cast<int16_t>(State.OutCount + 1);
  ShowOutCount();
  LocalEcho();
}

// Alt-Q: with the vt keys the program's Esc, which ends it; otherwise a key
// like any that is no command.
void AltQ() {
  if (EscGoesToTheLine())
    ShutDown();
  else
    SendExtendedCode();
}

// Alt-1 .. Alt-9 send macros 1 to 9, Alt-0 (the code after Alt-9) macro 10.
void SendMacroKey() { SendMacro(static_cast<int16_t>(State.CurrentChar - kScanAlt1 + 1)); }

struct CommandRow {
  uint8_t first, last;  // the extended codes of the row, inclusive
  void (*action)();
};

// The codes are all different, so the order of the rows does not matter.
const CommandRow kCommandTable[] = {
    {kScanAltE, kScanAltE, EchoSwitch},
    {kScanAltT, kScanAltT, TransmitFile},
    {kScanAltI, kScanAltI, ShowInformation},
    {kScanAltP, kScanAltP, ChangeLineParameters},
    {kScanAltD, kScanAltD, DelaySwitch},
    {kScanAltF, kScanAltF, InputFiltersDialog},
    {kScanAltG, kScanAltG, GrabSwitch},
    {kScanAltH, kScanAltH, ShowHelp},
    {kScanAltX, kScanAltX, DosShell},
    {kScanAltC, kScanAltC, ClearTraffic},
    {kScanAltM, kScanAltM, MacroMenu},
    {kScanAltQ, kScanAltQ, AltQ},
    {kScanAlt1, kScanAlt0, SendMacroKey},  // Alt-1 .. Alt-9, Alt-0
};

}  // namespace

void CommandKey() {
  // The two codes of a key arrive together; a 00h with nothing after it
  // is a key of its own, sent as 00h.
  State.CurrentChar = ConsoleKeyPressed() ? ConsoleReadKey() : 0;
  for (const CommandRow& row : kCommandTable) {
    if (State.CurrentChar >= row.first && State.CurrentChar <= row.last) {
      row.action();
      return;
    }
  }
  SendExtendedCode();
}
