/*
 * Start-up step that cancels planned allocation failures, then registers the file-flush and exit
 * hooks.
 */
#include "platform/pc/dos_start.h"

#include "platform/heap.h"
#include "platform/pc/dos_internal.h"
#include "platform/pc/scheduler.h"
#include "platform/program_exit.h"

void StartDos() {
  FailNextAllocations(0);
  SetServiceHooks({.nextDeadline = FilesFlushDeadline, .serveDue = FilesFlushDue, .exitProgram = ExitProgram});
}
