// Scrolling the viewport and blanking runs of cells. Both work on the
// segment buffer as whole rows and note the change once, not per cell, so a
// scroll costs a few row copies however wide the viewport is.
#include <cstring>

#include "platform/video_memory.h"
#include "screen/console.h"
#include "screen/screen_internal.h"
#include "screen/screen_roles.h"

namespace {

uint8_t* CellAddress(int column, int row) {
  return VideoSegmentBase(ActiveVideoSegment()) + CellOffset(column, row);
}

void FillRow(uint8_t* cells, int width, uint8_t attribute) {
  for (int i = 0; i < width; ++i) {
    cells[2 * i] = ' ';
    cells[2 * i + 1] = attribute;
  }
}

}  // namespace

void BlankCells(int column, int row, int width, int rows, uint8_t attribute) {
  for (int r = 0; r < rows; ++r) FillRow(CellAddress(column, row + r), width, attribute);
  ++Video.writeCount;
}

void ScrollViewportUp() {
  int column = Console.left - 1;
  int width = Console.right - Console.left + 1;
  size_t rowBytes = static_cast<size_t>(width) * 2;
  for (int row = Console.top - 1; row < Console.bottom - 1; ++row)
    std::memmove(CellAddress(column, row), CellAddress(column, row + 1), rowBytes);
  FillRow(CellAddress(column, Console.bottom - 1), width, Console.attribute);
  ++Video.writeCount;
}
