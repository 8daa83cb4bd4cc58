// BIOS video interrupt 10h: function 01h (cursor type) and 02h (cursor
// position on page 0). The terminal shows the hardware cursor from these.
#pragma once
#include <cstdint>

struct HardwareCursor {
  uint8_t startLine;  // scan lines; start > end hides the cursor
  uint8_t endLine;
  uint8_t row;  // 0-based
  uint8_t column;
};
extern HardwareCursor Cursor;

inline void BiosSetCursorType(uint8_t startLine, uint8_t endLine) {
  Cursor.startLine = startLine;
  Cursor.endLine = endLine;
}
inline void BiosSetCursorPosition(uint8_t row, uint8_t column) {
  Cursor.row = row;
  Cursor.column = column;
}
