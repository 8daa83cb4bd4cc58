// The capture file that grab mode appends bytes to ("PORTGRAB.TXT", or the
// file the user named: platform/dos/capture_target.h), raw and
// untranslated, through the platform's buffered text-file layer (which
// writes waiting data out while the program idles and when it stops). The
// capture is one the session can do without: a file that cannot be opened
// or written does not stop the program but closes, keeping what reached the
// disk, and grab mode ends with a notice (grab_mode.h).
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/dos/capture_target.h"

// The capture's name when the user named none.
constexpr const char* kCaptureFileName = kDefaultCaptureFileName;

// Opens CaptureFile for appending at its end, creating it when missing.
// False when it cannot be opened.
bool CaptureOpen();
// Writes what is buffered and closes CaptureFile. False when that failed,
// or when the file had failed already. True when it was not open.
bool CaptureClose();
// Appends one byte when CaptureFile is open; dropped once it has failed.
void CaptureAppend(uint8_t byte);
// True when grab mode is on but the capture file failed since (a write, or
// the layer's flush while the program idled) and is closed.
bool CaptureFailed();
// " PORTGRAB.TXT could not be written: " (or the file named) and why the file failed, cut to
// `capacity` - 1 characters.
void CaptureFailureText(char* text, size_t capacity);
