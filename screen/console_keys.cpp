// Key test and key read. An extended key comes as 00h and then its code on
// the next read, as the keyboard queue holds it.
#include "platform/keyboard.h"
#include "screen/console.h"
#include "screen/screen_internal.h"

bool ConsoleKeyPressed() {
  CheckConsoleBreak();
  return KeyAvailable();
}

// Waits through the key test rather than a blocking read so that a
// Ctrl-Break noted during the wait stops the program at once instead of at
// the key after it. KeyAvailable sleeps when nothing happens, so this
// does not spin.
uint8_t ConsoleReadKey() {
  do CheckConsoleBreak();
  while (!KeyAvailable());
  CheckConsoleBreak();
  return ReadKeyByte();
}
