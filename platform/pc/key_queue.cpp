// The keyboard queue and the Ctrl-Break flag (key_queue.h), and the parts of
// the keyboard interface that touch only them.
#include "platform/pc/key_queue.h"

#include "platform/pc/keyboard.h"

KeyQueue Keys;
volatile sig_atomic_t BreakNoted = 0;

void QueueKeyBytes(const uint8_t* bytes, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    uint8_t next = static_cast<uint8_t>(Keys.tail + 1);
    if (next == Keys.head) return;  // never: the host reads only what fits
    Keys.bytes[Keys.tail] = bytes[i];
    Keys.tail = next;
  }
}

void ResetKeyQueue() {
  Keys = KeyQueue{};
  BreakNoted = 0;
}

bool BreakPending() { return BreakNoted != 0; }
void ClearBreak() { BreakNoted = 0; }
void NoteBreakFromSignal() { BreakNoted = 1; }
