#include <gtest/gtest.h>

#include <string>

#include "platform/headless/headless_host.h"
#include "platform/pc/bios_video.h"
#include "screen/console.h"
#include "tests/support/screen_cells.h"

namespace {

// A 10 x 4 viewport at screen columns 11-20, rows 6-9 (0-based 10-19, 5-8),
// on a screen of dots.
class ConsoleOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_ = &ResetHeadless();
    ConsoleInit();
    kVideo.Fill('.', 0x07);
    SetViewport(11, 6, 20, 9);
    SetTextColour(15);
  }
  void Write(const std::string& bytes) {
    ConsoleWrite(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
  // `count` cells of viewport row `row` (1-based).
  std::string ViewportRow(int row, int count = 10) { return kVideo.Text(10, 4 + row, count); }
  HeadlessHost* host_ = nullptr;
};

TEST_F(ConsoleOutputTest, ControlBytesActAndEveryOtherByteIsAGlyph) {
  struct Case {
    const char* name;
    std::string bytes;
    int column, row;
    std::string firstRow;  // the first five cells of viewport row 1
  };
  const Case cases[] = {
      {"glyphs advance", "AB", 3, 1, "AB..."},
      {"BS moves left, erases nothing", "AB\b", 2, 1, "AB..."},
      {"BS at the left edge", "\b", 1, 1, "....."},
      {"CR to the left edge", "ABC\r", 1, 1, "ABC.."},
      {"LF keeps the column", "AB\n", 3, 2, "AB..."},
      {"BEL leaves no glyph", "A\a", 2, 1, "A...."},
      {"tab is a glyph", "\t", 2, 1, "\t...."},
      {"NUL, 1Ah, FFh are glyphs", std::string("\0\x1a\xff", 3), 4, 1, std::string("\0\x1a\xff..", 5)},
      {"CR LF ends a line", "AB\r\nC", 2, 2, "AB..."},
  };
  for (const Case& c : cases) {
    SetUp();
    Write(c.bytes);
    EXPECT_EQ(CursorColumn(), c.column) << c.name;
    EXPECT_EQ(CursorRow(), c.row) << c.name;
    EXPECT_EQ(ViewportRow(1, 5), c.firstRow) << c.name;
    // The hardware cursor follows, in absolute 0-based terms.
    EXPECT_EQ(Cursor.column, 10 + c.column - 1) << c.name;
    EXPECT_EQ(Cursor.row, 5 + c.row - 1) << c.name;
  }
  SetUp();
  Write("AB\nC");
  EXPECT_EQ(ViewportRow(2, 3), "..C");
  EXPECT_EQ(kVideo.Attr(12, 6), 0x0F);
}

// A flood of BEL bytes rings without stalling: tone start and stop, no wait.
TEST_F(ConsoleOutputTest, BellSoundsWithoutTakingTime) {
  uint64_t start = host_->now;
  Write("\a\a\a");
  EXPECT_EQ(host_->now, start);
  ASSERT_EQ(host_->tones.size(), 6u);
  for (size_t i = 0; i < 6; i += 2) {
    EXPECT_NE(host_->tones[i].hz, 0);
    EXPECT_EQ(host_->tones[i + 1].hz, 0);
  }
}

TEST_F(ConsoleOutputTest, OutputPastTheRightEdgeGoesOnAtTheNextRow) {
  Write("0123456789");
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 2);
  Write("X");
  EXPECT_EQ(ViewportRow(1), "0123456789");
  EXPECT_EQ(ViewportRow(2, 2), "X.");
  EXPECT_EQ(kVideo.Char(20, 5), '.');  // nothing beyond the viewport's edge

  // The same row written in two parts, split anywhere, ends the same way:
  // a write that stops short of the edge leaves the cursor on the row.
  for (size_t split = 1; split < 10; ++split) {
    SetUp();
    const std::string row = "0123456789";
    Write(row.substr(0, split));
    EXPECT_EQ(CursorColumn(), static_cast<int>(split) + 1) << split;
    EXPECT_EQ(CursorRow(), 1) << split;
    Write(row.substr(split) + "X");
    EXPECT_EQ(ViewportRow(1), row) << split;
    EXPECT_EQ(ViewportRow(2, 2), "X.") << split;
    EXPECT_EQ(CursorColumn(), 2) << split;
    EXPECT_EQ(Cursor.column, 11) << split;
  }
}

TEST_F(ConsoleOutputTest, ScrollingAtTheBottomMovesRowsUpAndBlanksInTheCurrentAttribute) {
  Write("row1\r\nrow2\r\nrow3\r\nrow4");
  SetTextColour(14);
  SetTextBackground(1);
  Write("\n");  // LF on the bottom row
  EXPECT_EQ(CursorColumn(), 5);
  EXPECT_EQ(CursorRow(), 4);
  EXPECT_EQ(ViewportRow(1), "row2......");
  EXPECT_EQ(ViewportRow(2), "row3......");
  EXPECT_EQ(ViewportRow(3), "row4......");
  EXPECT_EQ(ViewportRow(4), "          ");
  for (int c = 10; c < 20; ++c) EXPECT_EQ(kVideo.Attr(c, 8), 0x1E) << c;
  EXPECT_EQ(kVideo.Attr(10, 7), 0x0F);  // moved rows keep their colours

  // Outside the viewport nothing moved: the rows above and below, and the
  // columns either side.
  EXPECT_EQ(kVideo.Text(9, 4, 12), "............");
  EXPECT_EQ(kVideo.Text(9, 9, 12), "............");
  for (int r = 5; r <= 8; ++r) {
    EXPECT_EQ(kVideo.Char(9, r), '.') << r;
    EXPECT_EQ(kVideo.Char(20, r), '.') << r;
  }

  // A glyph in the last cell scrolls too.
  MoveCursor(10, 4);
  Write("Z");
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 4);
  EXPECT_EQ(ViewportRow(3), "         Z");
  EXPECT_EQ(ViewportRow(1), "row3......");
}

TEST_F(ConsoleOutputTest, WriteCharAndWriteTextGoTheSameWay) {
  ConsoleWriteChar('a');
  ConsoleWriteText("bc\r\nd");
  EXPECT_EQ(ViewportRow(1, 4), "abc.");
  EXPECT_EQ(ViewportRow(2, 2), "d.");
}

TEST_F(ConsoleOutputTest, WritesTheSegmentTheModeByteSelects) {
  kVideo.On(kMonoSegment).Fill('.', 0x07);
  SetBiosVideoMode(7);
  Write("M");
  EXPECT_EQ(kVideo.On(kMonoSegment).Char(10, 5), 'M');
  EXPECT_EQ(kVideo.Char(10, 5), '.');
}

}  // namespace
