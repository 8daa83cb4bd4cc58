// The platform's event loop: serving the host (terminal input, serial lines,
// drawing) at interrupt points and waits, and sleeping when the program is
// idle. Used by the devices and the host, not by program code.
#pragma once
#include <cstdint>

// Reads the terminal and the lines and moves bytes into and out of the
// devices, without blocking. `pollPoint` as in UartsService.
void ServeHost(bool pollPoint);
// Sleeps until `deadline` (NowMicros clock) or until the terminal or a line
// has something, then serves the host. For devices that must wait for the
// host line (a busy transmitter): they never spin.
void SleepUntilEvent(uint64_t deadline);
// Something happened that the program may react to (an IRQ raised, a port
// written, a key taken, a screen cell written): the next keyboard test must
// not treat the program as idle.
void NoteActivity();
