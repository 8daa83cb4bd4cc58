/*
 * Reads and fills text cells in video memory, two bytes each, with the character first and its
 * attribute after it. The origin is subtracted from both coordinates, so (1, 1) of kScreen and (0,
 * 0) of kVideo are the same cell.
 */
#include "tests/support/screen_cells.h"

uint8_t ScreenCells::Char(int column, int row) const { return VideoPeekByte(segment_, Offset(column, row)); }

uint8_t ScreenCells::Attr(int column, int row) const {
  return VideoPeekByte(segment_, static_cast<uint16_t>(Offset(column, row) + 1));
}

std::string ScreenCells::Text(int column, int row, int count) const {
  std::string text;
  for (int i = 0; i < count; ++i) text += static_cast<char>(Char(column + i, row));
  return text;
}

bool ScreenCells::RunHasAttr(int column, int row, int count, uint8_t attr) const {
  for (int i = 0; i < count; ++i)
    if (Attr(column + i, row) != attr) return false;
  return true;
}

std::string ScreenCells::Bytes() const {
  const uint8_t* cells = VideoSegmentBase(segment_);
  return std::string(cells, cells + kScreenBytes);
}

void ScreenCells::Fill(char ch, uint8_t attribute) const {
  // 'A' (0x41) in attribute 0x07 gives 0x0741. The inner cast keeps a negative `ch` from spreading
  // sign bits over the attribute.
  const auto word = static_cast<uint16_t>(static_cast<uint8_t>(ch) | (attribute << 8));
  for (int i = 0; i < kScreenColumns * kScreenRows; ++i)
    VideoPokeWord(segment_, static_cast<uint16_t>(2 * i), word);
}
