// The keyboard queue and the Ctrl-Break flag, as the BIOS keeps them: key
// bytes the host decoded wait here for the program's reads (keyboard.h),
// and a break noted at any time (a signal on the host) waits for the
// console to act on it.
#pragma once
#include <csignal>
#include <cstddef>
#include <cstdint>

struct KeyQueue {
  uint8_t bytes[256];
  uint8_t head;  // next to read
  uint8_t tail;  // next to write; empty when head == tail
};
extern KeyQueue Keys;
// Set by NoteBreakFromSignal, from a signal handler too.
extern volatile sig_atomic_t BreakNoted;

inline bool KeysQueued() { return Keys.head != Keys.tail; }
// Free places in the queue (it holds one byte less than its size).
inline size_t KeyRoom() { return static_cast<uint8_t>(Keys.head - Keys.tail - 1); }
// Appends what fits of `bytes`; the caller has made sure it all does.
void QueueKeyBytes(const uint8_t* bytes, size_t n);
// The next queued byte; the queue must not be empty.
inline uint8_t TakeQueuedKey() { return Keys.bytes[Keys.head++]; }
// An empty queue and no break, as at power-on.
void ResetKeyQueue();
