// Ctrl-Break: the platform notes it at any time (a signal on the host sets a
// flag); the console acts on it at the next key test, key read, output or
// wait. The stop goes through ExitProgram, which releases the serial lines,
// closes the files and restores the terminal, but skips the program's own
// shutdown.
#include "platform/keyboard.h"
#include "platform/program_exit.h"
#include "screen/console_output.h"

void CheckConsoleBreak() {
  if (!BreakPending()) return;
  ClearBreak();
  FlushKeys();
  for (const char* p = "^C\r\n"; *p != '\0'; ++p) PutConsoleByte(static_cast<uint8_t>(*p));
  ExitProgram(kBreakExitCode);
}
