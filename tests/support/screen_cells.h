// Reading and filling the cells of the text screen in video memory, as a
// test looks at what the program drew. Positions count the way the code
// under test counts them: from 1 (column 1-80, row 1-25), as the console,
// OpenWindow and EditField take them and the main screen's layout is
// described (kScreen), or from 0 (column 0-79, row 0-24), as WriteAt,
// SaveCells and video memory take them (kVideo).
#pragma once
#include <cstdint>
#include <string>

#include "platform/pc/video_memory.h"

class ScreenCells {
 public:
  constexpr ScreenCells(int origin, uint16_t segment) : origin_(origin), segment_(segment) {}
  // The same positions on another page (the monochrome one).
  constexpr ScreenCells On(uint16_t segment) const { return {origin_, segment}; }

  uint8_t Char(int column, int row) const;
  uint8_t Attr(int column, int row) const;
  // `count` characters from (column, row) on.
  std::string Text(int column, int row, int count) const;
  // True when every cell of the run has attribute `attr`.
  bool RunHasAttr(int column, int row, int count, uint8_t attr) const;
  // The page's 4000 bytes, character and attribute of each cell, for
  // before-and-after comparisons.
  std::string Bytes() const;
  // Every cell of the page set to `ch` in `attribute`.
  void Fill(char ch, uint8_t attribute) const;

 private:
  uint16_t Offset(int column, int row) const { return CellOffset(column - origin_, row - origin_); }

  int origin_;
  uint16_t segment_;
};

// 1-based positions on the colour page.
inline constexpr ScreenCells kScreen{1, kColourSegment};
// 0-based positions on the colour page.
inline constexpr ScreenCells kVideo{0, kColourSegment};
