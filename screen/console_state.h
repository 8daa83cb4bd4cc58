// The console's state: the viewport (screen corners, 1-based), the cursor
// inside it (viewport-relative, 1-based; the hardware cursor follows it)
// and the current attribute.
#pragma once
#include <cstdint>

#include "platform/pc/bios_video.h"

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
void ConsoleSelectMonoMode();

// Puts the hardware cursor on the console cursor (absolute, 0-based).
// Inline: every console write and cursor move ends with it.
inline void SyncHardwareCursor() {
  BiosSetCursorPosition(static_cast<uint8_t>(Console.top + Console.row - 2),
                        static_cast<uint8_t>(Console.left + Console.column - 2));
}
