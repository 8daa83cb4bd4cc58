// Helpers shared by the screen library's own files; not for other code.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/bios_video.h"
#include "platform/display_status.h"
#include "platform/port_io.h"
#include "screen/console.h"

// Puts the hardware cursor on the console cursor (absolute, 0-based).
// Inline: every console write and cursor move ends with it.
inline void SyncHardwareCursor() {
  BiosSetCursorPosition(static_cast<uint8_t>(Console.top + Console.row - 2),
                        static_cast<uint8_t>(Console.left + Console.column - 2));
}
// One byte of console output, controls acting, without the Ctrl-Break test.
void PutConsoleByte(uint8_t ch);
// Moves the viewport's rows up by one and blanks the bottom row in the
// current attribute.
void ScrollViewportUp();
// Fills `rows` rows of `width` cells from (column, row), 0-based absolute,
// with a space in `attribute`.
void BlankCells(int column, int row, int width, int rows, uint8_t attribute);
// When Ctrl-Break was noted: empties the key queue, writes "^C" and a line
// end and stops the program. Returns when no break is pending.
void CheckConsoleBreak();
// Colour adapter: waits for the start of the next horizontal retrace on the
// display status port (while bit 0 is 1, then while it is 0): video memory
// is touched only then, so the adapter shows no snow. Inline: it runs for
// every cell that WriteAt stores, and for every byte that SaveCells and
// RestoreCells move.
inline void WaitForRetrace() {
  while (PortIn(kDisplayStatusPort) & 0x01) {
  }  // a retrace is in progress: let it end
  while (!(PortIn(kDisplayStatusPort) & 0x01)) {
  }  // until the next one begins
}
