// Portlux on a Linux terminal.
#include <cstdio>
#include <string>

#include "core/main_loop.h"
#include "platform/host/host_settings.h"
#include "platform/host/terminal_host.h"
#include "platform/pc/machine.h"
#include "platform/pc/uart8250.h"

int main() {
  // 1. The host's settings from the environment, checked before the
  //    terminal is touched.
  std::string error;
  auto settings = ReadHostSettings(error);
  if (!settings) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }

  // 2. Take the terminal (raw mode, the screen drawn from video memory) and
  //    the serial lines that the settings map.
  Host* host = StartTerminalHost();
  if (!host) return 1;

  // 3. A fresh virtual PC on that host: monochrome when asked for.
  MachineReset(*host, settings->mono);

  // 4. Line timing on lines without a wire, unless lifted for fast links.
  UartSetLineTiming(settings->lineTiming);

  // 5. The program itself; it ends through ExitProgram, which releases the
  //    lines and gives the terminal back.
  host->Exit(MainProgram(), "");
}
