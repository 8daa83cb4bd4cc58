/*
 * Sets up the program, then polls: a key, a received byte and a capture failure, in that order. A
 * key passes through State.CurrentChar to the line, to CommandKey after a 00h, or ends in
 * ShutDown.
 */
#include "program/main_loop.h"

#include <cstdint>

#include "core/capture_file.h"
#include "core/line_access.h"
#include "core/main_screen.h"
#include "core/program_state.h"
#include "core/status_counts.h"
#include "core/traffic_windows.h"
#include "platform/pc/keyboard.h"
#include "program/command_key.h"
#include "program/grab_mode.h"
#include "program/shutdown.h"
#include "program/startup.h"
#include "screen/console.h"
#include "screen/screen_primitives.h"
#include "serial/serial_driver.h"

namespace {

void SendTypedKey() {
  // With echo off a typed key is not captured, unlike an extended code in CommandKey.
  if (State.EchoOn && State.CaptureOn) CaptureAppend(State.CurrentChar);
  SendByte(State.CurrentChar);
  // Narrowed back to 16 bits: after 32767 the count goes to -32768.
  State.OutCount = static_cast<int16_t>(State.OutCount + 1);
  ShowOutCount();
  if (State.EchoOn == 1) LocalEcho();
}

void HandleKey() {
  State.CurrentChar = ConsoleReadKey();
  if (State.CurrentChar == kKeyEsc && !EscGoesToTheLine()) {
    State.QuitRequested = 1;
    ShutDown();
  } else if (State.CurrentChar == kExtendedKey) {
    CommandKey();
  } else {
    SendTypedKey();
  }
}

}  // namespace

// A capture file that failed during the pass, or while the program idled
// or a command ran, is told of at its end, over the traffic display.
void MainLoopPass() {
  if (ConsoleKeyPressed()) HandleKey();
  if (CharReady(State.PortIndex)) ShowReceivedByte();
  if (CaptureFailed()) EndGrabAfterFailure();
}

void EnterProgram() {
  ConsoleInit();
  ScreenStartup();
  StartUp();
  DrawMainScreen();
  // Must follow StartUp, which reads or asks for the line parameters.
  OpenLine();
  State.EchoOn = 0;
  State.QuitRequested = 0;
}

int MainProgram() {
  EnterProgram();
  while (!State.QuitRequested) MainLoopPass();
  return 0;
}
