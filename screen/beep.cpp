// The error beep: a high then a low tone, 180 ms a repetition, ending
// silent. Returns when the last repetition has finished.
//
// A refused key beeps the same way, once a burst: the time of the last
// refusal is kept in the console's record, and a refusal that comes within
// the burst gap of it (the keys that queued while the beep sounded come
// with no gap at all) only moves that time on.
#include "platform/clock.h"
#include "screen/console.h"
#include "screen/screen_primitives.h"

void Beep(uint8_t times) {
  for (int i = 0; i < times; ++i) {
    ConsoleNoSound();
    ConsoleSound(880);
    ConsoleDelay(60);
    ConsoleNoSound();
    ConsoleDelay(20);
    ConsoleSound(440);
    ConsoleDelay(100);
    ConsoleNoSound();
  }
}

void BeepRefusedKey() {
  // Unsigned difference: right across the millisecond clock's wrap.
  const bool inBurst = Console.refusalSeen && NowMillis() - Console.refusalEndMs <= kRefusalBurstGapMs;
  if (!inBurst) Beep(1);
  Console.refusalSeen = true;
  Console.refusalEndMs = NowMillis();
}
