/*
 * Checks text written straight into screen cells at absolute positions, by reading characters and
 * attributes back from the headless video memory. Each test resets the host and then initialises
 * the console before it writes. Where untouched cells matter, the screen is first filled with
 * dots, so a stray write shows up as a missing dot.
 */
#include <gtest/gtest.h>

#include "platform/headless/headless_host.h"
#include "platform/pc/bios_video.h"
#include "screen/console.h"
#include "screen/counted_text.h"
#include "screen/screen_primitives.h"
#include "tests/support/screen_cells.h"

namespace {

class WriteAtTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetHeadless();
    ConsoleInit();
    kVideo.Fill('.', 0x07);
  }
};

struct Placement {
  uint8_t column, row;
  const char* text;
  int lastColumn, lastRow;  // where the last character lands
};

TEST_F(WriteAtTest, PutsTextAtAbsolutePositions) {
  const Placement cases[] = {
      {0, 0, "Hi", 1, 0},
      {63, 12, "    7", 67, 12},
      {79, 0, "AB", 0, 1},  // no clipping: the run goes on at row 1
  };
  for (const Placement& c : cases) {
    // Refilled for each case, so the two checks after the loop see only what the last case wrote;
    // the wrapping case has to stay last.
    kVideo.Fill('.', 0x07);
    auto text = MakeText<80>(c.text);
    WriteAt(c.column, c.row, 0x70, text.bytes());
    char last = c.text[text.length - 1];
    EXPECT_EQ(kVideo.Char(c.column, c.row), c.text[0]) << c.text;
    EXPECT_EQ(kVideo.Attr(c.column, c.row), 0x70) << c.text;
    EXPECT_EQ(kVideo.Char(c.lastColumn, c.lastRow), last) << c.text;
    EXPECT_EQ(kVideo.Attr(c.lastColumn, c.lastRow), 0x70) << c.text;
  }
  // After the wrapped run: its neighbours are untouched.
  EXPECT_EQ(kVideo.Char(78, 0), '.');
  EXPECT_EQ(kVideo.Char(1, 1), '.');
}

TEST_F(WriteAtTest, EmptyTextWritesNothingAndLongestTextWritesEveryCell) {
  // Taken after the fill in SetUp, so only writes made by the call itself can change the count.
  uint32_t before = Video.writeCount;
  CountedText<255> empty;
  WriteAt(10, 3, 0x70, empty.bytes());
  EXPECT_EQ(Video.writeCount, before);
  EXPECT_EQ(kVideo.Text(9, 3, 3), "...");

  CountedText<255> full;
  // 255 is the largest length a single count byte can hold. From column 0 of row 5 the run fills
  // three rows of 80 and 15 cells of row 8.
  full.length = 255;
  for (int i = 0; i < 255; ++i) full.chars[i] = static_cast<uint8_t>('A' + i % 26);
  WriteAt(0, 5, 0x1E, full.bytes());
  for (int i = 0; i < 255; ++i) {
    ASSERT_EQ(kVideo.Char(i % 80, 5 + i / 80), 'A' + i % 26) << i;
    ASSERT_EQ(kVideo.Attr(i % 80, 5 + i / 80), 0x1E) << i;
  }
  // The first cell past the run: 255 % 80 = 15 and 5 + 255 / 80 = 8.
  EXPECT_EQ(kVideo.Char(255 % 80, 5 + 255 / 80), '.');
}

TEST_F(WriteAtTest, ControlBytesShowAsGlyphsAndDoNothingElse) {
  HeadlessHost& host = ResetHeadless();
  ConsoleInit();
  // The leading 4 is the length byte; bell, backspace, line feed and carriage return follow as the
  // text.
  const uint8_t text[] = {4, 0x07, 0x08, 0x0A, 0x0D};
  WriteAt(20, 7, 0x0F, text);
  EXPECT_EQ(kVideo.Char(20, 7), 0x07);
  EXPECT_EQ(kVideo.Char(21, 7), 0x08);
  EXPECT_EQ(kVideo.Char(22, 7), 0x0A);
  EXPECT_EQ(kVideo.Char(23, 7), 0x0D);
  EXPECT_TRUE(host.tones.empty());
  EXPECT_EQ(Cursor.row, 0);
  EXPECT_EQ(Cursor.column, 0);
}

TEST(WriteAtMono, WritesTheMonochromeSegment) {
  ResetHeadless(/*mono=*/true);
  ConsoleInit();
  kVideo.Fill('.', 0x07);
  // Both segments get dots, so the last check can tell that the default one was left alone.
  kVideo.On(kMonoSegment).Fill('.', 0x07);
  auto text = MakeText<80>("OFF");
  WriteAt(56, 12, 0x70, text.bytes());
  EXPECT_EQ(kVideo.On(kMonoSegment).Text(56, 12, 3), "OFF");
  EXPECT_EQ(kVideo.On(kMonoSegment).Attr(58, 12), 0x70);
  EXPECT_EQ(kVideo.Text(56, 12, 3), "...");
}

// The three primitives write at absolute positions around the console: its
// cursor, viewport and colours stay as they were.
TEST(VideoPrimitives, LeaveTheConsoleStateAlone) {
  ResetHeadless();
  ConsoleInit();
  SetViewport(10, 5, 40, 15);
  MoveCursor(3, 4);
  SetTextColour(14);
  SetTextBackground(1);
  const ConsoleState before = Console;
  const HardwareCursor cursorBefore = Cursor;

  auto text = MakeText<80>("status");
  // Two bytes for each of the six cells of "status", character and attribute.
  uint8_t saved[2 * 6];
  WriteAt(0, 0, 0x70, text.bytes());
  SaveCells(0, 0, 6, saved);
  // Finding the text at the new place shows that the write, the save and the restore all worked.
  RestoreCells(30, 20, 6, saved);

  EXPECT_EQ(kVideo.Text(30, 20, 6), "status");
  EXPECT_EQ(Console.left, before.left);
  EXPECT_EQ(Console.top, before.top);
  EXPECT_EQ(Console.right, before.right);
  EXPECT_EQ(Console.bottom, before.bottom);
  EXPECT_EQ(Console.column, before.column);
  EXPECT_EQ(Console.row, before.row);
  EXPECT_EQ(Console.attribute, before.attribute);
  EXPECT_EQ(Cursor.row, cursorBefore.row);
  EXPECT_EQ(Cursor.column, cursorBefore.column);
}

}  // namespace
