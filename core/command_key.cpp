#include "core/command_key.h"

#include "core/capture_file.h"
#include "core/line_access.h"
#include "core/program_state.h"
#include "core/status_counts.h"
#include "core/traffic_windows.h"
#include "screen/console.h"

namespace {

// An extended key that is no command: its code alone goes to the line,
// counted, captured in grab mode and echoed whatever the echo switch says.
void SendExtendedCode() {
  SendByte(State.CurrentChar);
  if (State.CaptureOn) CaptureAppend(State.CurrentChar);
  State.OutCount = static_cast<int16_t>(State.OutCount + 1);
  ShowOutCount();
  LocalEcho();
}

}  // namespace

void CommandKey() {
  State.CurrentChar = ConsoleReadKey();
  // The command table attaches here, ahead of the line: no code is a
  // command yet, so every extended code goes out as a byte.
  SendExtendedCode();
}
