// Millisecond wait and the speaker, as the console offers them.
#include "platform/clock.h"
#include "platform/speaker.h"
#include "screen/console.h"

// A break pending before or noted during the wait stops the program here:
// a wait returns at once while a break is pending, so a loop of waits (the
// driver's wait for a received byte) would otherwise spin for ever.
void ConsoleDelay(uint32_t ms) {
  CheckConsoleBreak();
  WaitMillis(ms);
  CheckConsoleBreak();
}
void ConsoleSound(uint16_t hz) { SpeakerTone(hz); }
void ConsoleNoSound() { SpeakerOff(); }
