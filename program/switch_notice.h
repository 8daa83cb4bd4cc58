// The short notices of the switches (" Capture on", " Delay off"): a text in
// reverse video, without a frame, on screen row 13 over the status line,
// shown for half a second; and a failure told in the same place.
#pragma once
#include <cstdint>

// How long a notice stays.
constexpr uint32_t kSwitchNoticeMs = 500;

// The notice window (columns 32-46, rows 12-14), `text` on its middle row,
// the wait, the window closed and the ASCII area current again.
void ShowSwitchNotice(const char* text);
// The same for a failure, with two beeps, in a window of the same rows as
// wide as `text` and a blank after it, centred where the switch notice is
// (kept on the screen; a text longer than 79 characters is cut there).
void ShowFailureNotice(const char* text);
