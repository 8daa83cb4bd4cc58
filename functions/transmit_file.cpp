// File transmit. The name window asks until a file exists or Esc is
// typed; then the window is gone and the file is sent. Before each file
// byte the keyboard is looked at (Esc stops, any other key is dropped) and
// every byte waiting in the receive ring is shown as the main loop shows
// it, so received data never wait behind a long file.
#include "functions/transmit_file.h"

#include <cstdint>

#include "core/capture_file.h"
#include "core/line_access.h"
#include "core/program_state.h"
#include "core/settings_files.h"
#include "core/status_counts.h"
#include "core/traffic_windows.h"
#include "functions/dialog_frame.h"
#include "functions/file_names.h"
#include "input/field_editor.h"
#include "platform/dos/text_file.h"
#include "platform/pc/keyboard.h"
#include "screen/console.h"
#include "screen/counted_text.h"
#include "screen/screen_roles.h"
#include "serial/serial_driver.h"

namespace {

constexpr DialogWindow kTransmitWindow = {1, 11, 80, 14, 7, 0, 2, 0, " Transmit File ", 0, kFrameAttr};
constexpr const char* kPrompt = " File to transmit (ESC to exit): ";
// The field follows the prompt on screen row 12 and takes columns 35-78.
constexpr int16_t kNameColumn = 35;
constexpr int16_t kNameRow = 12;
constexpr int16_t kNameWidth = 44;
constexpr uint8_t kBell = 0x07;

// Asks until the name of an existing file is given; false on Esc. The
// name is at most kNameWidth characters, in capitals.
bool AskFileName(FieldText& name) {
  OpenDialog(kTransmitWindow);
  SetTextColour(kTextColour);
  const FieldText allowed = MakeText<255>(FileNameChars);
  bool found = false;
  for (;;) {
    MoveCursor(1, 1);
    ConsoleWriteText(kPrompt);
    name.length = 0;
    KeyCode exitKey = 0;
    EditField(exitKey, allowed.bytes(), name, kFieldAttr, kNameColumn, kNameRow, kNameWidth, ' ',
              kFileNameOptions);
    ConsoleWriteText("\r\n");
    if (exitKey == kKeyEsc) break;
    // Only read, so a read-only file is sent too; asking FileExists, as
    // for the files the program rewrites, would call it missing.
    found = FileReadable(name.bytes());
    if (found) break;
    // Stays on the window's second row while the name is typed again.
    MoveCursor(1, 2);
    ConsoleWriteChar(kBell);
    ConsoleWriteText(" File doesn't exist!");
  }
  CloseDialog();
  return found;
}

// True when Esc was typed (with the vt keys, Alt-Q: EscGoesToTheLine).
// Every key waiting is read and dropped, so keys typed faster than the file
// goes out neither pile up for the main loop nor hold back an Esc behind
// them; an extended key's two codes are taken together, so that one whose
// code is 1Bh (Alt-]) is dropped like the others.
bool EscTyped() {
  while (ConsoleKeyPressed()) {
    State.CurrentChar = ConsoleReadKey();
    if (State.CurrentChar == kKeyEsc && !EscGoesToTheLine()) return true;
    if (State.CurrentChar == kExtendedKey && ConsoleKeyPressed() && ConsoleReadKey() == kScanAltQ &&
        EscGoesToTheLine())
      return true;
  }
  return false;
}

void SendFileByte(TextFile& file) {
  State.CurrentChar = FileReadByte(file);
  SendByte(State.CurrentChar);
  if (State.EchoOn && State.CaptureOn) CaptureAppend(State.CurrentChar);
  if (State.EchoOn == 1) LocalEcho();
  if (State.MacroDelayOn) ConsoleDelay(State.CharDelayMs);
  State.OutCount = static_cast<int16_t>(State.OutCount + 1);
  ShowOutCount();
}

// The end test follows each byte, so a first byte of 1Ah is sent; only a
// file with no byte at all sends nothing.
void SendFile(TextFile& file) {
  if (FileAtPhysicalEnd(file)) return;
  do {
    if (EscTyped()) return;
    while (CharReady(State.PortIndex)) ShowReceivedByte();
    SendFileByte(file);
  } while (!FileEof(file));
}

}  // namespace

void TransmitFile() {
  FieldText name;
  if (!AskFileName(name)) return;
  char path[kNameWidth + 1] = {};
  for (int i = 0; i < name.length && i < kNameWidth; ++i) path[i] = static_cast<char>(name.chars[i]);
  TextFile file;
  FileOpenRead(file, path);
  SendFile(file);
  FileClose(file);
}
