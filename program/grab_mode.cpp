/*
 * Opens or closes the capture file first and flips CaptureOn only on success.
 */
#include "program/grab_mode.h"

#include "core/capture_file.h"
#include "core/program_state.h"
#include "program/switch_notice.h"

void GrabSwitch() {
  const bool done = State.CaptureOn ? CaptureClose() : CaptureOpen();
  if (!done) {
    EndGrabAfterFailure();
    return;
  }
  State.CaptureOn = State.CaptureOn ? 0 : 1;
  ShowSwitchNotice(State.CaptureOn ? " Capture on" : " Capture off");
}

void EndGrabAfterFailure() {
  // Cleared, not toggled: after a failed open CaptureOn is already 0.
  State.CaptureOn = 0;
  char text[80];
  CaptureFailureText(text, sizeof text);
  ShowFailureNotice(text);
}
