// The console's keys, waits and speaker, and Ctrl-Break.
//
// Ctrl-Break: the platform notes it at any time (a signal on the host sets a
// flag); the console acts on it at the next key test, key read, output or
// wait. The stop goes through ExitProgram, which releases the serial lines,
// closes the files and restores the terminal, but skips the program's own
// shutdown.
//
// Keys: an extended key comes as 00h and then its code on the next read, as
// the keyboard queue holds it.
//
// The error beep: a high then a low tone, 180 ms a repetition, ending
// silent; it returns when the last repetition has finished. A refused key
// beeps the same way, once a burst: the time of the last refusal is kept in
// the console's record, and a refusal that comes within the burst gap of it
// (the keys that queued while the beep sounded come with no gap at all) only
// moves that time on.
#include "screen/console_keys.h"

#include "platform/dos/program_exit.h"
#include "platform/pc/clock.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/speaker.h"
#include "screen/console_output.h"
#include "screen/console_state.h"

void CheckConsoleBreak() {
  if (!BreakPending()) return;
  ClearBreak();
  FlushKeys();
  for (const char* p = "^C\r\n"; *p != '\0'; ++p) PutConsoleByte(static_cast<uint8_t>(*p));
  ExitProgram(kBreakExitCode);
}

bool ConsoleKeyPressed() {
  CheckConsoleBreak();
  return KeyAvailable();
}

// A Ctrl-Break noted while the read waits ends the wait; the test after it
// stops the program then rather than at the next key.
uint8_t ConsoleReadKey() {
  CheckConsoleBreak();
  uint8_t key = ReadKeyByte();
  CheckConsoleBreak();
  return key;
}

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
