// Portlux on a Linux terminal.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/main_loop.h"
#include "platform/machine.h"
#include "platform/terminal_host.h"
#include "platform/uart8250.h"

int main() {
  // 1. Take the terminal (raw mode, the screen drawn from video memory) and
  //    the serial lines that PORTLUX_COM1 and PORTLUX_COM2 map.
  Host* host = StartTerminalHost();
  if (!host) return 1;

  // 2. A fresh virtual PC on that host: monochrome when asked for.
  const char* display = std::getenv("PORTLUX_DISPLAY");
  MachineReset(*host, display && std::strcmp(display, "mono") == 0);

  // 3. Line timing on lines without a wire, unless lifted for fast links.
  const char* timing = std::getenv("PORTLUX_LINE_TIMING");
  UartSetLineTiming(!(timing && std::strcmp(timing, "off") == 0));

  // 4. The program itself; it ends through ExitProgram, which releases the
  //    lines and gives the terminal back.
  host->Exit(MainProgram(), "");
}
