// Reading and filling screen cells in the screen tests. Positions are
// 0-based absolute, as in video memory.
#pragma once
#include <cstdint>
#include <string>

#include "platform/pc/video_memory.h"

inline uint8_t CharAt(int column, int row, uint16_t segment = kColourSegment) {
  return VideoPeekByte(segment, CellOffset(column, row));
}
inline uint8_t AttrAt(int column, int row, uint16_t segment = kColourSegment) {
  return VideoPeekByte(segment, static_cast<uint16_t>(CellOffset(column, row) + 1));
}
// `count` characters from (column, row) on.
inline std::string TextAt(int column, int row, int count, uint16_t segment = kColourSegment) {
  std::string s;
  for (int i = 0; i < count; ++i) s += static_cast<char>(CharAt(column + i, row, segment));
  return s;
}
// Every cell of the page set to `ch` in `attribute`.
inline void FillScreen(uint16_t segment, char ch, uint8_t attribute) {
  for (int i = 0; i < kScreenColumns * kScreenRows; ++i)
    VideoPokeWord(segment, static_cast<uint16_t>(2 * i),
                  static_cast<uint16_t>(static_cast<uint8_t>(ch) | (attribute << 8)));
}
