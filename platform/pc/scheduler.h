// The platform's event loop: serving the host (terminal input, serial lines,
// drawing) at interrupt points and waits, and sleeping when the program is
// idle. Used by the devices and the host, not by program code.
#pragma once
#include <cstdint>

struct CommandPrefix;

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
// The command prefix that the keys read from the terminal pass
// (command_prefix.h): Ctrl and `letter`, or none for 0. None after a reset.
void SetCommandPrefix(char letter);
// For the host's status row: the prefix and whether it waits for its key.
const CommandPrefix& CurrentCommandPrefix();

// What the services above the PC (the DOS layer: files written out while
// the program idles, the program's own exit path) hand the scheduler, so
// the PC's devices never call up into them. Unset, nothing is timed and a
// break ends the program through the host alone.
struct ServiceHooks {
  uint64_t (*nextDeadline)() = nullptr;        // when serveDue is next due; UINT64_MAX: never
  void (*serveDue)(uint64_t nowMicros) = nullptr;
  void (*exitProgram)(int code) = nullptr;     // does not return
};
void SetServiceHooks(const ServiceHooks& hooks);
