// The text console: output at a cursor inside a viewport that wraps and
// scrolls, colours, keys, waits and the speaker. Positions are 1-based
// (column 1-80, row 1-25); cursor positions are relative to the viewport.
// Output goes into the active video segment; the console's cursor is the
// hardware cursor.
#pragma once
#include <cstddef>
#include <cstdint>

struct ConsoleState {
  uint8_t left, top, right, bottom;  // viewport, screen corners, 1-based
  uint8_t column, row;               // cursor, viewport-relative, 1-based
  uint8_t attribute;                 // current attribute
  // The last key refused with BeepRefusedKey: whether there was one since
  // the console started, and when its handling ended (beep included), on the
  // millisecond clock.
  bool refusalSeen;
  uint32_t refusalEndMs;
};
extern ConsoleState Console;

void ConsoleInit();  // whole-screen viewport, attribute 07h, cursor (1, 1), no refusal
void SetViewport(int x1, int y1, int x2, int y2);
void ClearViewport();
void MoveCursor(int column, int row);
int CursorColumn();
int CursorRow();
void SetTextColour(int colour);      // 0-15; above 15: blink + low four bits
void SetTextBackground(int colour);  // 0-7
void ConsoleWriteChar(uint8_t ch);
void ConsoleWrite(const uint8_t* bytes, size_t count);
void ConsoleWriteText(const char* text);  // NUL-terminated, bytes as given
bool ConsoleKeyPressed();
uint8_t ConsoleReadKey();
void ConsoleDelay(uint32_t ms);
void ConsoleSound(uint16_t hz);
void ConsoleNoSound();
void ConsoleSelectMonoMode();
