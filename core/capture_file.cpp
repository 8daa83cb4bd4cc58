#include "core/capture_file.h"

#include "core/program_state.h"
#include "platform/text_file.h"

void CaptureOpen() {
  if (!FileIsOpen(State.CaptureFile)) FileOpenAppend(State.CaptureFile, kCaptureFileName);
}

void CaptureClose() { FileClose(State.CaptureFile); }

void CaptureAppend(uint8_t byte) {
  if (FileIsOpen(State.CaptureFile)) FileWriteByte(State.CaptureFile, byte);
}
