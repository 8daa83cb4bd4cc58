// The console's keys, waits and speaker, and the Ctrl-Break test they make:
// the places where the program hands the platform a turn.
#pragma once
#include <cstdint>

bool ConsoleKeyPressed();
uint8_t ConsoleReadKey();
void ConsoleDelay(uint32_t ms);
void ConsoleSound(uint16_t hz);
void ConsoleNoSound();

// When Ctrl-Break was noted: empties the key queue, writes "^C" and a line
// end and stops the program. Returns when no break is pending.
void CheckConsoleBreak();
