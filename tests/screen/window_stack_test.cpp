// The pop-up window stack over a screen whose every cell is distinct, so a
// cell drawn, left alone or put back is told apart from any other.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dos/heap.h"
#include "platform/headless/headless_host.h"
#include "screen/console.h"
#include "screen/counted_text.h"
#include "screen/window_stack.h"
#include "tests/support/screen_cells.h"

namespace {

using Segment = std::vector<uint8_t>;

// The whole colour segment: the visible page and the memory past it.
Segment Snapshot() { return Segment(Video.colour, Video.colour + kVideoSegmentBytes); }

// 1-based screen rectangle, inclusive.
struct Rect1 {
  int x1, y1, x2, y2;
  bool Holds(int column, int row) const {  // 0-based cell
    return column + 1 >= x1 && column + 1 <= x2 && row + 1 >= y1 && row + 1 <= y2;
  }
};

struct ConsoleView {
  int left, top, right, bottom, column, row;
  uint8_t attribute;
};
ConsoleView ConsoleNow() {
  return {Console.left, Console.top, Console.right, Console.bottom, CursorColumn(), CursorRow(),
          Console.attribute};
}
void ExpectConsole(const ConsoleView& want, const std::string& where) {
  ConsoleView got = ConsoleNow();
  EXPECT_EQ(got.left, want.left) << where;
  EXPECT_EQ(got.top, want.top) << where;
  EXPECT_EQ(got.right, want.right) << where;
  EXPECT_EQ(got.bottom, want.bottom) << where;
  EXPECT_EQ(got.column, want.column) << where;
  EXPECT_EQ(got.row, want.row) << where;
  EXPECT_EQ(got.attribute, want.attribute) << where;
}

// Cells of the page that differ between two snapshots, as "column,row".
std::vector<std::string> ChangedCells(const Segment& before, const Segment& after) {
  std::vector<std::string> changed;
  for (int i = 0; i < kVideoSegmentBytes; i += 2)
    if (before[i] != after[i] || before[i + 1] != after[i + 1])
      changed.push_back(std::to_string(i / 2 % kScreenColumns) + "," + std::to_string(i / 2 / kScreenColumns));
  return changed;
}

// Every changed cell lies on `row` within `count` cells from `column`.
void ExpectChangesOnlyIn(const Segment& before, int column, int row, int count) {
  for (const std::string& cell : ChangedCells(before, Snapshot())) {
    int c = std::stoi(cell), r = std::stoi(cell.substr(cell.find(',') + 1));
    EXPECT_TRUE(r == row && c >= column && c < column + count) << cell << " changed";
  }
}

int BeepsSounded(const HeadlessHost& host) {
  return static_cast<int>(std::count_if(host.tones.begin(), host.tones.end(),
                                        [](const ToneEvent& t) { return t.hz == 880; }));
}

class WindowStackTest : public ::testing::Test {
 protected:
  HeadlessHost* host = nullptr;

  void SetUp() override {
    host = &ResetHeadless();
    ConsoleInit();
    for (int i = 0; i < kVideoSegmentBytes / 2; ++i) {
      uint8_t ch = static_cast<uint8_t>(0x21 + i % 90);             // never a space
      uint8_t attr = static_cast<uint8_t>(0x1F + (i * 13) % 0x50);  // never 07h
      VideoPokeWord(kColourSegment, static_cast<uint16_t>(2 * i), static_cast<uint16_t>(ch | attr << 8));
    }
    original = Snapshot();
    MoveCursor(5, 7);
    InitWindows(15, 0);
  }
  void TearDown() override {
    while (WindowCount > 0) CloseWindow();
  }

  Segment original;
};

// Each window: opening changes cells only inside its covered rectangle, the
// save buffer holds exactly those cells as they were, row after row, and
// closing puts back the whole segment and the console state of the base.
struct WindowCase {
  const char* name;
  uint8_t x1, y1, x2, y2, foreground, background, frame, shadow;
  Rect1 covered;
  Rect1 viewport;
};
const WindowCase kWindowCases[] = {
    {"start-up window", 13, 9, 67, 19, 7, 0, 2, 2, {13, 9, 68, 20}, {14, 10, 66, 18}},
    {"corners given the other way", 67, 19, 13, 9, 7, 0, 2, 2, {13, 9, 68, 20}, {14, 10, 66, 18}},
    {"corners top-right, bottom-left", 67, 9, 13, 19, 7, 0, 2, 2, {13, 9, 68, 20}, {14, 10, 66, 18}},
    {"DOS shell window", 1, 1, 80, 25, 7, 0, 0, 0, {1, 1, 80, 25}, {1, 1, 80, 25}},
    {"notice in reverse video", 32, 12, 46, 14, 0, 7, 0, 0, {32, 12, 46, 14}, {32, 12, 46, 14}},
    {"dialog", 11, 9, 69, 15, 7, 0, 2, 0, {11, 9, 69, 15}, {12, 10, 68, 14}},
    {"shadow 1", 10, 5, 30, 12, 7, 0, 1, 1, {9, 5, 30, 13}, {11, 6, 29, 11}},
    {"shadow value 3 draws and saves nothing extra", 10, 5, 30, 12, 7, 0, 1, 3, {10, 5, 30, 12}, {11, 6, 29, 11}},
    {"one cell", 40, 13, 40, 13, 7, 0, 0, 2, {40, 13, 41, 14}, {40, 13, 40, 13}},
};

TEST_F(WindowStackTest, OpenSavesAndDrawsOnlyTheCoveredCellsAndCloseRestoresAll) {
  const ConsoleView base = ConsoleNow();
  const size_t heapBefore = HeapBytesInUse();
  for (const WindowCase& c : kWindowCases) {
    OpenWindow(c.x1, c.y1, c.x2, c.y2, c.foreground, c.background, c.frame, c.shadow);
    ASSERT_EQ(WindowCount, 1) << c.name;
    // The save buffer is the covered cells, two bytes each, and no more.
    const int cells = (c.covered.x2 - c.covered.x1 + 1) * (c.covered.y2 - c.covered.y1 + 1);
    const size_t coveredBytes = static_cast<size_t>(cells) * 2;
    EXPECT_EQ(HeapBytesInUse() - heapBefore, coveredBytes) << c.name;
    Segment open = Snapshot();
    for (const std::string& cell : ChangedCells(original, open)) {
      int column = std::stoi(cell), row = std::stoi(cell.substr(cell.find(',') + 1));
      EXPECT_TRUE(c.covered.Holds(column, row)) << c.name << ": " << cell << " changed";
    }
    // The buffer holds the covered cells as they were, row after row.
    const uint8_t* saved = SavedScreens[1];
    ASSERT_NE(saved, nullptr) << c.name;
    for (int row = c.covered.y1 - 1; row < c.covered.y2; ++row)
      for (int column = c.covered.x1 - 1; column < c.covered.x2; ++column, saved += 2) {
        ASSERT_EQ(saved[0], original[CellOffset(column, row)]) << c.name << " " << column << "," << row;
        ASSERT_EQ(saved[1], original[CellOffset(column, row) + 1]) << c.name << " " << column << "," << row;
      }
    uint8_t attr = static_cast<uint8_t>(c.background << 4 | c.foreground);
    ExpectConsole({c.viewport.x1, c.viewport.y1, c.viewport.x2, c.viewport.y2, 1, 1, attr}, c.name);

    CloseWindow();
    EXPECT_EQ(WindowCount, 0) << c.name;
    EXPECT_EQ(HeapBytesInUse(), heapBefore) << c.name << ": the buffer is given back";
    EXPECT_TRUE(ChangedCells(original, Snapshot()).empty()) << c.name;
    ExpectConsole(base, std::string(c.name) + ", closed");
  }
}

// 1-based (13, 9)-(67, 19): 0-based columns 12-66, rows 8-18.
TEST_F(WindowStackTest, StartUpWindowHasADoubleFrameABlankInsideAndAShadowBelowRight) {
  const size_t heapBefore = HeapBytesInUse();
  OpenWindow(13, 9, 67, 19, 7, 0, 2, 2);
  EXPECT_EQ(HeapBytesInUse() - heapBefore, 1344u) << "56 x 12 covered cells";
  const WindowEntry& e = WindowStack[1];
  EXPECT_EQ(std::vector<int>({e.X1, e.Y1, e.X2, e.Y2, e.Attr, e.Frame, e.Shadow}),
            std::vector<int>({12, 8, 66, 18, 0x07, 2, 2}));
  EXPECT_EQ(kVideo.Text(12, 8, 55), "\xC9" + std::string(53, '\xCD') + "\xBB");
  for (int row = 9; row <= 17; ++row)
    EXPECT_EQ(kVideo.Text(12, row, 55), "\xBA" + std::string(53, ' ') + "\xBA") << row;
  EXPECT_EQ(kVideo.Text(12, 18, 55), "\xC8" + std::string(53, '\xCD') + "\xBC");
  for (int row = 8; row <= 18; ++row)
    for (int column = 12; column <= 66; ++column)
      ASSERT_EQ(kVideo.Attr(column, row), 0x07) << column << "," << row;

  // Shadow: column 68 (1-based) rows 10-19, row 20 columns 14-68.
  EXPECT_EQ(original[CellOffset(67, 8)], kVideo.Char(67, 8));  // beside the top row: untouched
  for (int row = 9; row <= 18; ++row) {
    EXPECT_EQ(kVideo.Char(67, row), ' ') << row;
    EXPECT_EQ(kVideo.Attr(67, row), 0x07) << row;
  }
  EXPECT_EQ(kVideo.Text(13, 19, 55), std::string(55, ' '));
  for (int column = 13; column <= 67; ++column) EXPECT_EQ(kVideo.Attr(column, 19), 0x07) << column;
  // The covered corner under the bottom-left frame corner is saved, not drawn.
  EXPECT_EQ(kVideo.Char(12, 19), original[CellOffset(12, 19)]);
  EXPECT_EQ(kVideo.Attr(12, 19), original[CellOffset(12, 19) + 1]);
}

TEST_F(WindowStackTest, ShadowOneLiesLeftOfTheWindowAndBelowUpToTheColumnLeftOfTheRightEdge) {
  OpenWindow(10, 5, 30, 12, 7, 0, 1, 1);  // 0-based columns 9-29, rows 4-11
  EXPECT_EQ(kVideo.Char(8, 4), original[CellOffset(8, 4)]);  // beside the top row: untouched
  for (int row = 5; row <= 11; ++row) {
    EXPECT_EQ(kVideo.Char(8, row), ' ') << row;
    EXPECT_EQ(kVideo.Attr(8, row), 0x07) << row;
    EXPECT_EQ(kVideo.Char(30, row), original[CellOffset(30, row)]) << row;
  }
  EXPECT_EQ(kVideo.Text(8, 12, 21), std::string(21, ' '));
  EXPECT_EQ(kVideo.Attr(28, 12), 0x07);
  EXPECT_EQ(kVideo.Char(29, 12), original[CellOffset(29, 12)]);  // under the right edge: untouched
  EXPECT_EQ(kVideo.Text(9, 4, 21), "\xDA" + std::string(19, '\xC4') + "\xBF");
}

// A 3 x 3 window shows all seven characters of a style in their places;
// 08h and 0Ah are glyphs in video memory, not controls.
TEST_F(WindowStackTest, EveryFrameStyleDrawsItsCharactersInTheirPlaces) {
  const char* const styles[] = {
      "\xDA\xC4\xBF\xB3 \xB3\xC0\xC4\xD9", "\xC9\xCD\xBB\xBA \xBA\xC8\xCD\xBC",
      "\xD5\xCD\xB8\xB3 \xB3\xD4\xCD\xBE", "\xDB\xDB\xDB\xDD \xDE\xDB\xDB\xDB",
      "\x08\x08\x08\x08 \x08\x08\x08\x08", "\x0A\x0A\x0A\x0A \x0A\x0A\x0A\x0A",
      "\xB0\xB0\xB0\xB0 \xB0\xB0\xB0\xB0", "\xB1\xB1\xB1\xB1 \xB1\xB1\xB1\xB1",
      "\xB2\xB2\xB2\xB2 \xB2\xB2\xB2\xB2",
  };
  for (uint8_t style = 1; style <= 9; ++style) {
    OpenWindow(20, 10, 22, 12, 7, 0, style, 0);
    EXPECT_EQ(kVideo.Text(19, 9, 3) + kVideo.Text(19, 10, 3) + kVideo.Text(19, 11, 3), styles[style - 1])
        << "style " << int(style);
    CloseWindow();
  }
}

TEST_F(WindowStackTest, TwoNestedWindowsCloseInTwoStepsBackToEachOnesState) {
  OpenWindow(11, 9, 69, 15, 7, 0, 2, 0);
  ConsoleWriteText("Port: ");
  SetTextColour(14);  // a dialog's own colour; the window's attribute comes back
  MoveCursor(4, 2);
  const Segment firstOpen = Snapshot();

  OpenWindow(32, 12, 46, 14, 0, 7, 0, 0);
  EXPECT_EQ(WindowCount, 2);
  ConsoleWriteText("Wait...");
  CloseWindow();
  EXPECT_EQ(WindowCount, 1);
  EXPECT_TRUE(ChangedCells(firstOpen, Snapshot()).empty());
  ExpectConsole({12, 10, 68, 14, 4, 2, 0x07}, "first window");

  CloseWindow();
  EXPECT_TRUE(ChangedCells(original, Snapshot()).empty());
  ExpectConsole({1, 1, 80, 25, 5, 7, 0x0F}, "base");
}

// The cursor put back is the one reported before the open, taken relative
// to the viewport restored.
TEST_F(WindowStackTest, BaseCursorIsTheOneReportedBeforeTheOpenNotAtInit) {
  MoveCursor(30, 20);
  OpenWindow(13, 9, 67, 19, 7, 0, 2, 2);
  CloseWindow();
  EXPECT_EQ(CursorColumn(), 30);
  EXPECT_EQ(CursorRow(), 20);
}

// A blinking window below keeps its blink when the one above closes.
TEST_F(WindowStackTest, ClosingRestoresTheBlinkOfTheWindowBelow) {
  OpenWindow(11, 9, 69, 15, 143, 1, 2, 0);
  EXPECT_EQ(Console.attribute, 0x9F);
  OpenWindow(32, 12, 46, 14, 0, 7, 0, 0);
  CloseWindow();
  EXPECT_EQ(Console.attribute, 0x9F);
}

// Refused opens: the message and a line end at the console cursor in the
// current viewport and colours, four beeps, and nothing else changed.
TEST_F(WindowStackTest, ThirtyFirstWindowIsRefusedAtTheCursorOfTheThirtieth) {
  for (uint8_t i = 1; i <= kMaxWindows; ++i) OpenWindow(i, i % 5 + 1, i + 40, 12 + i % 5, 7, 0, 2, 0);
  ASSERT_EQ(WindowCount, kMaxWindows);
  const WindowEntry top = WindowStack[kMaxWindows];
  const Segment before = Snapshot();
  const size_t tonesBefore = host->tones.size();

  OpenWindow(13, 9, 67, 19, 7, 0, 2, 2);
  EXPECT_EQ(WindowCount, kMaxWindows);
  EXPECT_EQ(std::memcmp(&WindowStack[kMaxWindows], &top, sizeof top), 0);
  // The 30th window: 0-based columns 29-69, rows 0-11; inside from (30, 1).
  EXPECT_EQ(kVideo.Text(30, 1, 17), "Too many Windows!");
  ExpectChangesOnlyIn(before, 30, 1, 17);
  ExpectConsole({31, 2, 69, 11, 1, 2, 0x07}, "after the refusal");
  host->tones.erase(host->tones.begin(), host->tones.begin() + static_cast<long>(tonesBefore));
  EXPECT_EQ(BeepsSounded(*host), 4);

  for (int i = 0; i < kMaxWindows; ++i) CloseWindow();
  EXPECT_TRUE(ChangedCells(original, Snapshot()).empty());
}

TEST_F(WindowStackTest, WindowWithoutItsSaveBufferIsRefused) {
  OpenWindow(11, 9, 69, 15, 7, 0, 2, 0);
  const Segment before = Snapshot();
  FailNextAllocations(1);
  OpenWindow(32, 12, 46, 14, 0, 7, 0, 0);
  EXPECT_EQ(WindowCount, 1);
  EXPECT_EQ(kVideo.Text(11, 9, 22), "Not enough Heap space!");
  ExpectChangesOnlyIn(before, 11, 9, 22);
  ExpectConsole({12, 10, 68, 14, 1, 2, 0x07}, "after the refusal");
  EXPECT_EQ(BeepsSounded(*host), 4);
  EXPECT_EQ(SavedScreens[2], nullptr);

  // The caller goes on; its close closes the window below.
  CloseWindow();
  EXPECT_EQ(WindowCount, 0);
  EXPECT_TRUE(ChangedCells(original, Snapshot()).empty());
}

TEST_F(WindowStackTest, CloseOnAnEmptyStackIsRefused) {
  CloseWindow();
  EXPECT_EQ(WindowCount, 0);
  EXPECT_EQ(kVideo.Text(4, 6, 20), "No Window To Remove!");
  ExpectChangesOnlyIn(original, 4, 6, 20);
  ExpectConsole({1, 1, 80, 25, 1, 8, 0x0F}, "after the refusal");
  EXPECT_EQ(BeepsSounded(*host), 4);
}

// A 14-character title on a window spanning 0-based columns 0-79: 33 cells
// on each side when centred, one frame cell from the corner at either end.
TEST_F(WindowStackTest, TitleColumnsAndRowsByWhere) {
  struct TitleCase {
    uint8_t where;
    int column, row;  // 0-based; column -1: nothing written
  };
  const TitleCase cases[] = {
      {0, 33, 0}, {1, 2, 0}, {2, 64, 0}, {3, 33, 24}, {4, 2, 24}, {5, 64, 24}, {6, -1, 0}, {255, -1, 0},
  };
  const auto title = MakeText<80>(" Line Setting ");
  for (const TitleCase& c : cases) {
    OpenWindow(1, 1, 80, 25, 7, 0, 2, 0);
    const Segment framed = Snapshot();
    WindowTitle(title.bytes(), c.where, 0x70);
    std::vector<std::string> changed = ChangedCells(framed, Snapshot());
    if (c.column < 0) {
      EXPECT_TRUE(changed.empty()) << "where " << int(c.where);
    } else {
      EXPECT_EQ(kVideo.Text(c.column, c.row, 14), " Line Setting ") << "where " << int(c.where);
      EXPECT_EQ(kVideo.Attr(c.column, c.row), 0x70) << "where " << int(c.where);
      EXPECT_EQ(kVideo.Attr(c.column + 13, c.row), 0x70) << "where " << int(c.where);
      EXPECT_EQ(changed.size(), 14u) << "where " << int(c.where);
    }
    CloseWindow();
    EXPECT_TRUE(ChangedCells(original, Snapshot()).empty()) << "where " << int(c.where);
  }
}

TEST_F(WindowStackTest, TitleOnTheStartUpWindowAndOnTheBase) {
  OpenWindow(13, 9, 67, 19, 7, 0, 2, 2);  // 0-based columns 12-66
  WindowTitle(MakeText<80>(" Portlux ").bytes(), 0, 0x07);
  EXPECT_EQ(kVideo.Text(34, 8, 11), "\xCD Portlux \xCD");
  CloseWindow();
  WindowTitle(MakeText<80>("AB").bytes(), 3, 0x07);  // the base: row 24
  EXPECT_EQ(kVideo.Text(39, 24, 2), "AB");
}

// Windows that leave the screen and titles wider than their window: what is
// drawn stays on the page and inside what is saved, so closing leaves no
// trace and nothing past the page is touched.
TEST_F(WindowStackTest, MisplacedWindowsAndTitlesLeaveNoTraceAfterClosing) {
  struct Case {
    const char* name;
    uint8_t x1, y1, x2, y2, frame, shadow;
  };
  const Case cases[] = {
      {"shadow 2 past column 80", 60, 20, 80, 25, 2, 2},
      {"shadow 1 at column 1", 1, 3, 20, 10, 2, 1},
      {"corner 0", 0, 0, 10, 5, 2, 0},
      {"corners past the screen", 70, 20, 200, 240, 1, 2},
      {"frame style 10", 20, 5, 40, 10, 10, 0},
  };
  const auto wide = MakeText<80>(std::string(80, 'T').c_str());
  for (const Case& c : cases) {
    OpenWindow(c.x1, c.y1, c.x2, c.y2, 7, 0, c.frame, c.shadow);
    ASSERT_EQ(WindowCount, 1) << c.name;
    for (uint8_t where = 0; where <= 5; ++where) WindowTitle(wide.bytes(), where, 0x70);
    CloseWindow();
    EXPECT_TRUE(ChangedCells(original, Snapshot()).empty()) << c.name;
  }
}

}  // namespace
