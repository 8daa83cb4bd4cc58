#include "core/capture_file.h"

#include <cstdio>

#include "core/program_state.h"
#include "platform/dos/text_file.h"

bool CaptureOpen() {
  return FileIsOpen(State.CaptureFile) || FileOpenAppend(State.CaptureFile, kCaptureFileName);
}

bool CaptureClose() {
  FileClose(State.CaptureFile);
  return !FileFailed(State.CaptureFile);
}

void CaptureAppend(uint8_t byte) {
  if (FileIsOpen(State.CaptureFile)) FileWriteByte(State.CaptureFile, byte);
}

bool CaptureFailed() { return State.CaptureOn && !FileIsOpen(State.CaptureFile); }

void CaptureFailureText(char* text, size_t capacity) {
  std::snprintf(text, capacity, " %s could not be written: %s", kCaptureFileName,
                FileFailureReason(State.CaptureFile));
}
