/*
 * Puts the DOS services' shared settings back to their defaults, then hands the scheduler the file
 * flush hooks and the exit routine.
 */
#include "platform/dos/dos_start.h"

#include "platform/dos/capture_target.h"
#include "platform/dos/direct_start.h"
#include "platform/dos/dos_internal.h"
#include "platform/dos/heap.h"
#include "platform/dos/program_exit.h"
#include "platform/pc/scheduler.h"

void StartDos() {
  FailNextAllocations(0);
  SetDirectStart(false);
  SetCaptureFile(nullptr);
  SetServiceHooks({.nextDeadline = FilesFlushDeadline, .serveDue = FilesFlushDue, .exitProgram = ExitProgram});
}
