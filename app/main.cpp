// Portlux on a Linux terminal.
#include "platform/dos/capture_target.h"
#include "platform/dos/direct_start.h"
#include "platform/dos/dos_start.h"
#include "platform/host/command_line.h"
#include "platform/host/host_settings.h"
#include "platform/host/terminal_host.h"
#include "platform/pc/input_map.h"
#include "platform/pc/key_reading.h"
#include "platform/pc/machine.h"
#include "platform/pc/scheduler.h"
#include "platform/pc/uart8250.h"
#include "program/main_loop.h"

int main(int argc, char** argv) {
  // 1. The host's settings from the command line over the environment,
  //    checked before the terminal is touched. --help, --version, --list
  //    and a bad argument end here; the program itself sees no arguments.
  const CommandLine command = ParseCommandLine(argc, argv, EnvironmentSetting);
  if (command.action != CommandAction::Run) return CarryOutCommand(command);
  UseHostSettings(command.settings);

  // 2. Take the terminal (raw mode, the screen drawn from video memory) and
  //    the serial lines that the settings map.
  Host* host = StartTerminalHost();
  if (!host) return 1;

  // 3. A fresh virtual PC on that host, monochrome when asked for, and DOS
  //    on it.
  MachineReset(*host, command.settings.mono);
  StartDos();

  // 4. Line timing on lines without a wire, unless lifted for fast links;
  //    the command prefix of the keys, when one is set; the vt keys; a
  //    start without the line parameters dialog, when asked for; the input
  //    map; the capture file, when one is named; DTR left low at open,
  //    when asked for.
  UartSetLineTiming(command.settings.lineTiming);
  UartSetProgramDtr(command.settings.programDtr);
  SetCommandPrefix(command.settings.commandPrefix);
  SetVtKeys(command.settings.vtKeys);
  SetDirectStart(command.settings.directStart);
  LineFeedIsNewLine = command.settings.imapLfCrLf;
  SetCaptureFile(command.settings.captureFile.c_str());

  // 5. The program itself; it ends through ExitProgram, which releases the
  //    lines and gives the terminal back.
  host->Exit(MainProgram(), "");
}
