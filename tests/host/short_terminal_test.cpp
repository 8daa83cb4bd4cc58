// The 25-row screen folded into a 24-row terminal.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/host/short_terminal.h"

namespace {

TEST(ShortTerminal, WhatCountsAsText) {
  struct {
    uint8_t character, attribute;
    bool text;
  } cases[] = {
      {' ', 0x07, false},   // blank, as the window stack's shadow leaves it
      {0x00, 0x0F, false},
      {0xFF, 0x07, false},
      {' ', 0x70, true},    // an empty field: reverse video
      {0x00, 0x1E, true},   // a blank on blue
      {0xCD, 0x07, false},  // double horizontal
      {0xBC, 0x07, false},  // bottom right corner
      {0xB5, 0x07, false},  // the title's end pieces
      {0xC4, 0x70, false},  // a frame on a coloured background
      {0xB0, 0x07, false},  // the light shade, first of the drawing glyphs
      {0xDF, 0x07, false},  // the upper half block, last of them
      {0xAF, 0x07, true},   // '»', just before them
      {0xE0, 0x07, true},   // 'α', just after them
      {'A', 0x07, true},
      {'A', 0x00, true},    // invisible in colour, still the program's text
      {0x01, 0x0F, true},   // a control byte's glyph
  };
  for (const auto& c : cases) {
    const uint8_t cell[2] = {c.character, c.attribute};
    EXPECT_EQ(CellShowsText(cell), c.text) << std::hex << int{c.character} << " " << int{c.attribute};
  }
}

// A screen whose rows 24 and 25 are given, every other cell a row digit.
struct Screen {
  std::vector<uint8_t> cells = std::vector<uint8_t>(kScreenBytes);
  Screen(const char* row24, const char* row25) {
    for (int row = 0; row < kScreenRows; ++row)
      for (int column = 0; column < kScreenColumns; ++column) Put(column, row, '0' + row % 10, 0x0F);
    for (int column = 0; column < kScreenColumns; ++column) {
      Put(column, 23, static_cast<uint8_t>(row24[column]), 0x0F);
      Put(column, 24, static_cast<uint8_t>(row25[column]), 0x07);
    }
  }
  void Put(int column, int row, uint8_t character, uint8_t attribute) {
    cells[CellOffset(column, row)] = character;
    cells[CellOffset(column, row) + 1] = attribute;
  }
  const uint8_t* Cell(int column, int row) const { return cells.data() + CellOffset(column, row); }
};

// 80 columns of `fill` with `text` at `column`.
std::string Row(char fill, int column = 0, const std::string& text = "") {
  std::string row(kScreenColumns, fill);
  row.replace(static_cast<size_t>(column), text.size(), text);
  return row;
}

TEST(ShortTerminal, RowTwentyFiveShowsOnlyWhereItHoldsText) {
  const std::string frameLine = " " + std::string(78, '\xCD') + " ";
  struct {
    const char* name;
    std::string row24, row25;
    std::string shown;  // row 24 as the terminal shows it
  } cases[] = {
      {"a frame line is left out", Row('x'), frameLine, Row('x')},
      {"blanks are left out", Row('x'), Row(' '), Row('x')},
      // The blanks between a message's words are the message's.
      {"a message covers the cells above it only", Row('x'), Row(' ', 10, "Too many Windows!"),
       Row('x', 10, "Too many Windows!")},
      {"a title in a frame line, the frame left out", Row('x'),
       std::string(frameLine).replace(30, 7, " Title "), Row('x', 31, "Title")},
      {"a frame glyph ends a run", Row('x'), Row(' ', 5, "ab \xBA cd"), Row('x', 5, "abxxxcd")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Screen screen(c.row24.c_str(), c.row25.c_str());
    std::vector<uint8_t> folded(kScreenBytes, 0xEE);
    FoldLastRow(screen.cells.data(), folded.data());
    EXPECT_EQ(std::memcmp(folded.data(), screen.cells.data(), CellOffset(0, 23)), 0) << "rows 1 to 23 moved";
    for (int column = 0; column < kScreenColumns; ++column) {
      const uint8_t* shown = folded.data() + CellOffset(column, 23);
      EXPECT_EQ(shown[0], static_cast<uint8_t>(c.shown[column])) << "column " << column + 1;
      // A cell from row 25 keeps its own attribute.
      EXPECT_EQ(shown[1], c.row24[column] == c.shown[column] ? 0x0F : 0x07) << "column " << column + 1;
    }
    EXPECT_EQ(folded[CellOffset(0, 24)], 0xEE) << "wrote past the 24 rows";
  }
}

TEST(ShortTerminal, TheCursorOnRowTwentyFiveShowsWhereItsRowHoldsText) {
  const Screen frameOnly(Row('x').c_str(), Row('\xCD').c_str());
  const Screen withField(Row('x').c_str(), Row('\xCD', 40, "    ").c_str());
  Screen field = withField;
  for (int column = 40; column < 44; ++column) field.Put(column, 24, ' ', 0x70);

  EXPECT_EQ(FoldedCursorRow(frameOnly.cells.data(), 24), 24) << "off the 24 rows: hidden";
  EXPECT_EQ(FoldedCursorRow(field.cells.data(), 24), 23);
  EXPECT_EQ(FoldedCursorRow(field.cells.data(), 10), 10);
  EXPECT_EQ(FoldedCursorRow(field.cells.data(), 23), 23);
}

}  // namespace
