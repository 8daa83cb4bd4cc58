// The error beep: a high then a low tone, 180 ms a repetition, ending
// silent. Returns when the last repetition has finished.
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
