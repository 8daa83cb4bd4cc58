// The keyboard as the program sees it: a queue of PC key bytes. A plain key
// is its character byte; an extended key (Alt, function and cursor keys) is
// 00h followed by its scan code on the next read.
#pragma once
#include <cstdint>

// True when a key byte can be read. Never blocks for long: when it has been
// asked repeatedly and nothing at all happened in between (no key, no IRQ,
// no screen write, no port output), the program is idle and the platform
// sleeps until the terminal, a line or a timer needs it.
bool KeyAvailable();
// Waits for the next key byte; interrupts are served meanwhile.
uint8_t ReadKeyByte();
// Drops all queued key bytes (Ctrl-Break empties the queue).
void FlushKeys();
// Exit code of a program stopped by Ctrl-Break: 128 + SIGINT, what a shell
// reports for a program interrupted from the keyboard.
constexpr int kBreakExitCode = 130;

// Ctrl-Break (SIGINT, SIGTERM, SIGHUP on the host) was noted.
bool BreakPending();
void ClearBreak();
// Signal-safe: only sets the flag that BreakPending reads.
void NoteBreakFromSignal();
