// Key test and key read. An extended key comes as 00h and then its code on
// the next read, as the keyboard queue holds it.
#include "platform/keyboard.h"
#include "screen/console.h"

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
