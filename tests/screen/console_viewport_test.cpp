/*
 * Checks the console's viewport rectangle, its cursor and its colour attribute by making calls and
 * then reading the state and the screen cells they leave. The fixture gives each test a reset
 * host, an initialised console and a page of dots, so a written cell stands out. Viewport corners
 * are 1-based screen positions, CursorColumn and CursorRow count from 1 inside the viewport, and
 * the hardware Cursor is 0-based on the whole screen.
 */
#include <gtest/gtest.h>

#include "platform/headless/headless_host.h"
#include "platform/pc/bios_video.h"
#include "screen/console.h"
#include "tests/support/screen_cells.h"

namespace {

class ConsoleViewportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetHeadless();
    ConsoleInit();
    kVideo.Fill('.', 0x07);
  }
};

TEST_F(ConsoleViewportTest, SettingAViewportHomesTheCursor) {
  MoveCursor(40, 20);
  SetViewport(3, 2, 77, 11);
  EXPECT_EQ(Console.left, 3);
  EXPECT_EQ(Console.top, 2);
  EXPECT_EQ(Console.right, 77);
  EXPECT_EQ(Console.bottom, 11);
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 1);
  // Viewport cell (1, 1) lies at screen cell (3, 2) counted from 1, which is (2, 1) counted from
  // 0.
  EXPECT_EQ(Cursor.column, 2);
  EXPECT_EQ(Cursor.row, 1);
}

TEST_F(ConsoleViewportTest, InvalidViewportsAreIgnored) {
  struct Case {
    int x1, y1, x2, y2;
  };
  const Case cases[] = {
      {40, 5, 39, 10},  // x1 > x2
      {3, 12, 77, 11},  // y1 > y2
      {0, 1, 80, 25},   {1, 0, 80, 25}, {1, 1, 81, 25}, {1, 1, 80, 26},  // off the screen
  };
  SetViewport(3, 2, 77, 11);
  // Away from (1, 1), so a rejected viewport that still homed the cursor would be noticed.
  MoveCursor(5, 6);
  for (const Case& c : cases) {
    SetViewport(c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(Console.left, 3) << c.x1 << "," << c.y1 << "," << c.x2 << "," << c.y2;
    EXPECT_EQ(Console.top, 2);
    EXPECT_EQ(Console.right, 77);
    EXPECT_EQ(Console.bottom, 11);
    EXPECT_EQ(CursorColumn(), 5);
    EXPECT_EQ(CursorRow(), 6);
  }
  SetViewport(1, 1, 80, 25);  // the whole screen is a valid viewport
  EXPECT_EQ(Console.right, 80);
  EXPECT_EQ(Console.bottom, 25);
}

TEST_F(ConsoleViewportTest, CursorMovesOutsideTheViewportAreIgnored) {
  SetViewport(3, 15, 77, 24);  // 75 x 10
  MoveCursor(75, 10);
  EXPECT_EQ(CursorColumn(), 75);
  EXPECT_EQ(CursorRow(), 10);
  // Column 3 + 75 - 2 = 76 and row 15 + 10 - 2 = 23, since both the viewport corner and the cursor
  // count from 1.
  EXPECT_EQ(Cursor.column, 76);
  EXPECT_EQ(Cursor.row, 23);
  // In a 75 x 10 viewport, 76 and 11 are the first column and row outside.
  const int outside[][2] = {{0, 1}, {1, 0}, {76, 1}, {1, 11}, {-1, -1}};
  for (const auto& p : outside) {
    MoveCursor(p[0], p[1]);
    EXPECT_EQ(CursorColumn(), 75) << p[0] << "," << p[1];
    EXPECT_EQ(CursorRow(), 10) << p[0] << "," << p[1];
  }
}

TEST_F(ConsoleViewportTest, ClearFillsOnlyTheViewportInTheCurrentAttribute) {
  SetViewport(11, 6, 20, 9);
  SetTextBackground(1);
  MoveCursor(4, 3);
  ClearViewport();
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 1);
  for (int r = 5; r <= 8; ++r) {
    EXPECT_EQ(kVideo.Text(9, r, 12), ".          .") << r;
    EXPECT_EQ(kVideo.Attr(10, r), 0x17) << r;
    EXPECT_EQ(kVideo.Attr(19, r), 0x17) << r;
  }
  EXPECT_EQ(kVideo.Text(10, 4, 10), "..........");
  EXPECT_EQ(kVideo.Text(10, 9, 10), "..........");
}

TEST_F(ConsoleViewportTest, TextColourAndBackgroundEachChangeOnlyTheirPart) {
  struct Step {
    bool background;
    int colour;
    uint8_t attribute;  // after the step
  };
  // The steps share one console, so each result builds on the last: colour 20 is 16 + 4, giving
  // blink 80h + background 10h + 4 = 94h.
  const Step steps[] = {
      {true, 1, 0x17},    // start 07h
      {false, 14, 0x1E},
      {false, 20, 0x94},  // above 15: blink plus the low four bits
      {true, 6, 0xE4},
      {true, 9, 0x94},    // only bits 0-2 of the background count
      {false, 3, 0x13},   // a plain colour drops the blink
  };
  for (const Step& s : steps) {
    if (s.background)
      SetTextBackground(s.colour);
    else
      SetTextColour(s.colour);
    EXPECT_EQ(Console.attribute, s.attribute) << (s.background ? "background " : "colour ") << s.colour;
  }
}

}  // namespace
