// Millisecond wait and the speaker, as the console offers them.
#include "platform/clock.h"
#include "platform/speaker.h"
#include "screen/console.h"

void ConsoleDelay(uint32_t ms) { WaitMillis(ms); }
void ConsoleSound(uint16_t hz) { SpeakerTone(hz); }
void ConsoleNoSound() { SpeakerOff(); }
