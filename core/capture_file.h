// The capture file "PORTGRAB.TXT" that grab mode appends bytes to, raw and
// untranslated, through the platform's buffered text-file layer (which
// writes waiting data out while the program idles and when it stops, and
// stops the program with a run-time error on an I/O error).
#pragma once
#include <cstdint>

constexpr const char* kCaptureFileName = "PORTGRAB.TXT";

// Opens CaptureFile for appending at its end, creating it when missing.
void CaptureOpen();
// Writes what is buffered and closes CaptureFile. Nothing when not open.
void CaptureClose();
// Appends one byte when CaptureFile is open.
void CaptureAppend(uint8_t byte);
