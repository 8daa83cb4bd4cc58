// The console's keys, waits and speaker (the error beep among them), and
// the Ctrl-Break test they make: the places where the program hands the
// platform a turn.
#pragma once
#include <cstdint>

bool ConsoleKeyPressed();
uint8_t ConsoleReadKey();
void ConsoleDelay(uint32_t ms);
void ConsoleSound(uint16_t hz);
void ConsoleNoSound();

// The error beep, `times` over.
void Beep(uint8_t times);
// The beep for a key that an editor refuses (a full text, nothing to
// delete): one Beep, except for a key that follows the previous refusal
// within kRefusalBurstGapMs, counted from the end of that refusal's beep.
// Such a key came in a burst (a paste, a held key, keys typed while the beep
// sounded, which wait for it) and is refused in silence, so a burst costs
// one beep in all instead of 180 ms a key, and the keys after it are
// answered at once. A refused key typed after a pause beeps again.
void BeepRefusedKey();
// Shorter than the pause between two keys a person types, longer than the
// gaps within a paste and a held key's repeat (25 to 30 a second).
constexpr uint32_t kRefusalBurstGapMs = 50;

// When Ctrl-Break was noted: empties the key queue, writes "^C" and a line
// end and stops the program. Returns when no break is pending.
void CheckConsoleBreak();
