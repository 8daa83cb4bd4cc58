// The viewport and the cursor inside it.
#include "platform/video_memory.h"
#include "screen/console.h"
#include "screen/screen_internal.h"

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
  // A refused viewport leaves the old one and its cursor as they were.
  if (x1 > x2 || y1 > y2) return;
  if (x1 < 1 || y1 < 1 || x2 > kScreenColumns || y2 > kScreenRows) return;
  Console.left = static_cast<uint8_t>(x1);
  Console.top = static_cast<uint8_t>(y1);
  Console.right = static_cast<uint8_t>(x2);
  Console.bottom = static_cast<uint8_t>(y2);
  // The old cursor position may lie outside the new viewport, so the cursor goes home.
  HomeCursor();
}

void ClearViewport() {
  // BlankCells counts from 0: corners 32, 12 to 46, 14 blank 15 cells in each of 3 rows from (31,
  // 11).
  BlankCells(Console.left - 1, Console.top - 1, ViewportWidth(), ViewportHeight(),
             Console.attribute);
  HomeCursor();
}

void MoveCursor(int column, int row) {
  // The limits are the viewport's size, not the screen's; a position outside them leaves the
  // cursor unmoved.
  if (column < 1 || row < 1 || column > ViewportWidth() || row > ViewportHeight()) return;
  Console.column = static_cast<uint8_t>(column);
  Console.row = static_cast<uint8_t>(row);
  SyncHardwareCursor();
}

int CursorColumn() { return Console.column; }
int CursorRow() { return Console.row; }
