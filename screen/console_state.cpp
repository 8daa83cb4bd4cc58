// The console's state: its record and start values, the viewport and the
// cursor inside it (the hardware cursor follows the console cursor), the
// text colours, and mode 7.
#include "screen/console_state.h"

#include "platform/pc/video_memory.h"
#include "screen/console_output.h"

ConsoleState Console;

void ConsoleInit() {
  Console.left = 1;
  Console.top = 1;
  Console.right = kScreenColumns;
  Console.bottom = kScreenRows;
  Console.column = 1;
  Console.row = 1;
  Console.attribute = 0x07;
  Console.refusalSeen = false;
  Console.refusalEndMs = 0;
  SyncHardwareCursor();
}

namespace {

int ViewportWidth() { return Console.right - Console.left + 1; }
int ViewportHeight() { return Console.bottom - Console.top + 1; }

void HomeCursor() {
  Console.column = 1;
  Console.row = 1;
  SyncHardwareCursor();
}

}  // namespace

void SetViewport(int x1, int y1, int x2, int y2) {
  if (x1 > x2 || y1 > y2) return;
  if (x1 < 1 || y1 < 1 || x2 > kScreenColumns || y2 > kScreenRows) return;
  Console.left = static_cast<uint8_t>(x1);
  Console.top = static_cast<uint8_t>(y1);
  Console.right = static_cast<uint8_t>(x2);
  Console.bottom = static_cast<uint8_t>(y2);
  HomeCursor();
}

void ClearViewport() {
  BlankCells(Console.left - 1, Console.top - 1, ViewportWidth(), ViewportHeight(),
             Console.attribute);
  HomeCursor();
}

void MoveCursor(int column, int row) {
  if (column < 1 || row < 1 || column > ViewportWidth() || row > ViewportHeight()) return;
  Console.column = static_cast<uint8_t>(column);
  Console.row = static_cast<uint8_t>(row);
  SyncHardwareCursor();
}

int CursorColumn() { return Console.column; }
int CursorRow() { return Console.row; }

// Text colour and background: each changes only its part of the attribute
// (foreground and blink in bits 0-3 and 7, background in bits 4-6).
void SetTextColour(int colour) {
  uint8_t blink = colour > 15 ? 0x80 : 0x00;
  Console.attribute =
      static_cast<uint8_t>((Console.attribute & 0x70) | blink | (colour & 0x0F));
}

void SetTextBackground(int colour) {
  Console.attribute =
      static_cast<uint8_t>((Console.attribute & 0x8F) | ((colour & 0x07) << 4));
}

// Text mode 7: the BIOS mode byte selects the monochrome segment, and, as a
// mode set does, the screen is cleared and the console starts afresh
// (whole-screen viewport, light grey on black, cursor home).
void ConsoleSelectMonoMode() {
  SetBiosVideoMode(kMonoTextMode);
  ConsoleInit();
  ClearViewport();
}
