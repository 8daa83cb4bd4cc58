#include "platform/dos/program_exit.h"

#include <cstdio>
#include <cstdlib>

#include "platform/dos/dos_internal.h"
#include "platform/pc/host.h"
#include "platform/pc/uart8250.h"

void ExitProgram(int code) {
  FilesCloseAll();
  UartsWriteGathered(CurrentHost().NowMicros());  // what was sent last still leaves
  CurrentHost().Exit(code, "");
  std::abort();  // Exit does not return
}

void RunTimeError(int code, const char* what) {
  char report[320];
  std::snprintf(report, sizeof report, "Runtime error %d: %s", code, what);
  FilesCloseAll();
  UartsWriteGathered(CurrentHost().NowMicros());  // what was sent last still leaves
  CurrentHost().Exit(code, report);
  std::abort();  // Exit does not return
}
