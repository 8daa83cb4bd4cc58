/*
 * Keeps the capture in State.CaptureFile, whose open state decides whether a byte is appended or
 * dropped.
 */
#include "core/capture_file.h"

#include <cstdio>

#include "core/program_state.h"
#include "platform/dos/capture_target.h"
#include "platform/dos/text_file.h"

bool CaptureOpen() {
  return FileIsOpen(State.CaptureFile) || CaptureFileOpen(State.CaptureFile);
}

bool CaptureClose() {
  FileClose(State.CaptureFile);
  // Asked after the close, so that a failure to write the last buffered bytes is reported as well.
  return !FileFailed(State.CaptureFile);
}

void CaptureAppend(uint8_t byte) {
  if (FileIsOpen(State.CaptureFile)) FileWriteByte(State.CaptureFile, byte);
}

bool CaptureFailed() { return State.CaptureOn && !FileIsOpen(State.CaptureFile); }

void CaptureFailureText(char* text, size_t capacity) {
  std::snprintf(text, capacity, " %s could not be written: %s", CaptureFileName(),
                FileFailureReason(State.CaptureFile));
}
