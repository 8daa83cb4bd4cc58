#include "platform/host/short_terminal.h"

#include <cstring>

namespace {

constexpr int kLastRow = kScreenRows - 1;     // 0-based row 25
constexpr int kShownLastRow = kLastRow - 1;  // 0-based row 24

bool IsBlank(const uint8_t* cell) { return cell[0] == 0x00 || cell[0] == 0x20 || cell[0] == 0xFF; }

bool RowShowsText(const uint8_t* cells, int row) {
  for (int column = 0; column < kScreenColumns; ++column)
    if (CellShowsText(cells + CellOffset(column, row))) return true;
  return false;
}

}  // namespace

bool CellShowsText(const uint8_t* cell) {
  if (IsBlank(cell)) return ((cell[1] >> 4) & 0x07) != 0;
  return cell[0] < 0xB0 || cell[0] > 0xDF;
}

void FoldLastRow(const uint8_t* cells, uint8_t* folded) {
  std::memcpy(folded, cells, CellOffset(0, kLastRow));
  const uint8_t* below = cells + CellOffset(0, kLastRow);
  uint8_t* shown = folded + CellOffset(0, kShownLastRow);
  // A run starts at a text cell and takes the blanks after it up to its
  // last text cell; a frame glyph ends it.
  int start = -1, last = -1;
  auto showRun = [&] {
    if (start >= 0)
      std::memcpy(shown + 2 * start, below + 2 * start, 2 * static_cast<size_t>(last - start + 1));
    start = -1;
  };
  for (int column = 0; column < kScreenColumns; ++column) {
    const uint8_t* cell = below + 2 * column;
    if (CellShowsText(cell)) {
      if (start < 0) start = column;
      last = column;
    } else if (!IsBlank(cell)) {
      showRun();
    }
  }
  showRun();
}

int FoldedCursorRow(const uint8_t* cells, int row) {
  return row == kLastRow && RowShowsText(cells, kLastRow) ? kShownLastRow : row;
}
