// The pop-up window stack.
//
// How it works: opening a window stores the console cursor in the entry it
// covers, copies every cell of its covered rectangle (the window plus its
// shadow) into a heap buffer, draws the frame or blank fill and the shadow
// straight into video memory, and makes the inside the console viewport.
// Closing copies the cells back, frees the buffer and sets the viewport,
// colours and cursor of the entry now on top. Only the viewport, colours and
// cursor go through the console; every cell is drawn with WriteAt and
// copied with SaveCells and RestoreCells.
//
// Callers keep their windows on the screen. A rectangle that is not (a
// corner 0 or past 80 x 25) is clipped: cells off the screen are neither
// drawn nor saved, so the save buffer is always exactly what the copies
// fill and a row never wraps onto cells that are not put back. A title is
// clipped to the window's rectangle for the same reason.
#include "screen/window_stack.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>

#include "platform/dos/heap.h"
#include "platform/pc/video_memory.h"
#include "screen/console.h"
#include "screen/counted_text.h"
#include "screen/screen_primitives.h"

WindowEntry WindowStack[kMaxWindows + 1];
uint8_t WindowCount = 0;
uint8_t* SavedScreens[kMaxWindows + 1];

const uint8_t FrameChars[9][7] = {
    {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3, 0xB3},  // 1 single line
    {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA, 0xBA},  // 2 double line
    {0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xB3, 0xB3},  // 3 double horizontal, single vertical
    {0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDD, 0xDE},  // 4 solid block, half blocks at the sides
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // 5 inverse bullet glyph
    {0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A},  // 6 inverse circle glyph
    {0xB0, 0xB0, 0xB0, 0xB0, 0xB0, 0xB0, 0xB0},  // 7 light shade
    {0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1},  // 8 medium shade
    {0xB2, 0xB2, 0xB2, 0xB2, 0xB2, 0xB2, 0xB2},  // 9 dark shade
};

namespace {

// The shadow is blank light-grey-on-black cells.
constexpr uint8_t kShadowAttr = 0x07;
// A style outside 1..9 draws its frame as blanks instead of reading past
// the table.
constexpr uint8_t kBlankFrame[7] = {' ', ' ', ' ', ' ', ' ', ' ', ' '};
// Longest row a window can have: 0-based columns 0..255.
constexpr int kMaxRowCells = 256;

// 0-based screen cells, inclusive; empty when right < left or bottom < top.
struct CellRect {
  int left, top, right, bottom;
  int columns() const { return std::max(right - left + 1, 0); }
  int rows() const { return std::max(bottom - top + 1, 0); }
  size_t bytes() const { return static_cast<size_t>(columns()) * static_cast<size_t>(rows()) * 2; }
};

bool HasShadow(const WindowEntry& e) { return e.Shadow == 1 || e.Shadow == 2; }

// The window and its shadow, as far as they lie on the screen.
CellRect CoveredRect(const WindowEntry& e) {
  CellRect r{e.X1, e.Y1, e.X2, e.Y2};
  if (e.Shadow == 1) r.left -= 1;
  if (e.Shadow == 2) r.right += 1;
  if (HasShadow(e)) r.bottom += 1;
  r.left = std::max(r.left, 0);
  r.right = std::min(r.right, kScreenColumns - 1);
  r.bottom = std::min(r.bottom, kScreenRows - 1);
  return r;
}

// Writes `count` characters from 0-based (column, row), leaving out those
// outside columns minColumn..maxColumn and off the screen.
void WriteClipped(int column, int row, uint8_t attribute, const uint8_t* chars, int count,
                  int minColumn, int maxColumn) {
  if (row < 0 || row >= kScreenRows) return;
  int first = std::max({column, minColumn, 0});
  int last = std::min({column + count - 1, maxColumn, kScreenColumns - 1});
  if (first > last) return;
  CountedText<kScreenColumns> run;
  run.length = static_cast<uint8_t>(last - first + 1);
  std::memcpy(run.chars, chars + (first - column), run.length);
  WriteAt(static_cast<uint8_t>(first), static_cast<uint8_t>(row), attribute, run.bytes());
}

void WriteOnScreen(int column, int row, uint8_t attribute, const uint8_t* chars, int count) {
  WriteClipped(column, row, attribute, chars, count, 0, kScreenColumns - 1);
}

// One row of the window, `width` cells: `left`, then `middle`, then `right`
// (the right end wins in a window one cell wide).
void DrawWindowRow(const WindowEntry& e, int row, int width, uint8_t left, uint8_t middle,
                   uint8_t right) {
  uint8_t line[kMaxRowCells];
  std::memset(line, middle, sizeof line);
  line[0] = left;
  line[width - 1] = right;
  WriteOnScreen(e.X1, row, e.Attr, line, width);
}

// The blank fill or the frame, top row first, then the middle rows
// downwards, then the bottom row.
void DrawWindow(const WindowEntry& e) {
  int width = e.X2 - e.X1 + 1;
  if (e.Frame == 0) {
    for (int row = e.Y1; row <= e.Y2; ++row) DrawWindowRow(e, row, width, ' ', ' ', ' ');
    return;
  }
  const uint8_t* f = e.Frame <= 9 ? FrameChars[e.Frame - 1] : kBlankFrame;
  DrawWindowRow(e, e.Y1, width, f[kTopLeft], f[kHorizontal], f[kTopRight]);
  for (int row = e.Y1 + 1; row < e.Y2; ++row)
    DrawWindowRow(e, row, width, f[kLeftEdge], ' ', f[kRightEdge]);
  DrawWindowRow(e, e.Y2, width, f[kBottomLeft], f[kHorizontal], f[kBottomRight]);
}

// A band one cell wide below the window and beside it, shifted one column
// towards the shadow's side.
void DrawShadow(const WindowEntry& e) {
  if (!HasShadow(e)) return;
  int width = e.X2 - e.X1 + 1;
  uint8_t blanks[kMaxRowCells];
  std::memset(blanks, ' ', sizeof blanks);
  int belowStart = e.Shadow == 1 ? e.X1 - 1 : e.X1 + 1;
  WriteOnScreen(belowStart, e.Y2 + 1, kShadowAttr, blanks, width);
  int side = e.Shadow == 1 ? e.X1 - 1 : e.X2 + 1;
  for (int row = e.Y1 + 1; row <= e.Y2; ++row) WriteOnScreen(side, row, kShadowAttr, blanks, 1);
}

// The covered cells row after row from the top, each row left to right.
void SaveCovered(const CellRect& r, uint8_t* buffer) {
  if (r.columns() == 0) return;
  for (int row = r.top; row <= r.bottom; ++row, buffer += 2 * r.columns())
    SaveCells(static_cast<uint8_t>(r.left), static_cast<uint8_t>(row),
              static_cast<uint8_t>(r.columns()), buffer);
}

void RestoreCovered(const CellRect& r, const uint8_t* buffer) {
  if (r.columns() == 0) return;
  for (int row = r.top; row <= r.bottom; ++row, buffer += 2 * r.columns())
    RestoreCells(static_cast<uint8_t>(r.left), static_cast<uint8_t>(row),
                 static_cast<uint8_t>(r.columns()), buffer);
}

// The inside of the frame, or the whole rectangle without one; 1-based.
void SetEntryViewport(const WindowEntry& e) {
  if (e.Frame == 0)
    SetViewport(e.X1 + 1, e.Y1 + 1, e.X2 + 1, e.Y2 + 1);
  else
    SetViewport(e.X1 + 2, e.Y1 + 2, e.X2, e.Y2);
}

// Window-stack misuse: the message at the console cursor, four beeps.
void Refuse(const char* message) {
  ConsoleWriteText(message);
  ConsoleWriteText("\r\n");
  Beep(4);
}

}  // namespace

void InitWindows(uint8_t foreground, uint8_t background) {
  SetTextColour(foreground);
  SetTextBackground(background);
  WindowEntry& base = WindowStack[0];
  base = WindowEntry{};
  base.X2 = kScreenColumns - 1;
  base.Y2 = kScreenRows - 1;
  base.Attr = MakeAttr(foreground, background);
  base.CurX = static_cast<uint8_t>(CursorColumn());
  base.CurY = static_cast<uint8_t>(CursorRow());
  WindowCount = 0;
}

void OpenWindow(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t foreground,
                uint8_t background, uint8_t frame, uint8_t shadow) {
  // 0-based, in 8-bit arithmetic; then rows and columns in order.
  --x1, --y1, --x2, --y2;
  if (y1 > y2) std::swap(y1, y2);
  if (x1 > x2) std::swap(x1, x2);
  WindowEntry entry{x1, y1, x2, y2, MakeAttr(foreground, background), frame, 0, 0, shadow};
  CellRect covered = CoveredRect(entry);

  if (WindowCount >= kMaxWindows) {
    Refuse("Too many Windows!");
    return;
  }
  // Asking for the block is the heap test: a free total that is large
  // enough says nothing about a block of that size being there.
  auto* buffer = static_cast<uint8_t*>(HeapAllocate(std::max<size_t>(covered.bytes(), 1)));
  if (buffer == nullptr) {
    Refuse("Not enough Heap space!");
    return;
  }

  WindowEntry& below = WindowStack[WindowCount];
  below.CurX = static_cast<uint8_t>(CursorColumn());
  below.CurY = static_cast<uint8_t>(CursorRow());
  ++WindowCount;
  SetTextColour(foreground);
  SetTextBackground(background);
  WindowStack[WindowCount] = entry;
  SavedScreens[WindowCount] = buffer;
  SaveCovered(covered, buffer);
  DrawWindow(entry);
  DrawShadow(entry);
  SetEntryViewport(entry);
  MoveCursor(1, 1);
}

void CloseWindow() {
  if (WindowCount == 0) {
    Refuse("No Window To Remove!");
    return;
  }
  RestoreCovered(CoveredRect(WindowStack[WindowCount]), SavedScreens[WindowCount]);
  HeapRelease(SavedScreens[WindowCount]);
  SavedScreens[WindowCount] = nullptr;
  --WindowCount;

  // The colours of the entry below, blink included.
  const WindowEntry& e = WindowStack[WindowCount];
  SetTextColour((e.Attr & 0x0F) | (e.Attr & 0x80 ? 16 : 0));
  SetTextBackground(e.Attr >> 4);
  SetEntryViewport(e);
  MoveCursor(e.CurX, e.CurY);
}

void WindowTitle(const uint8_t* title, uint8_t where, uint8_t attribute) {
  if (where > 5) return;
  int length = std::min<int>(title[0], kScreenColumns);
  const WindowEntry& e = WindowStack[WindowCount];
  // One frame cell between the title and a corner; the centre rounds left.
  const uint8_t columns[3] = {
      static_cast<uint8_t>(e.X1 + (e.X2 - e.X1 - length) / 2 + 1),  // centred
      static_cast<uint8_t>(e.X1 + 2),                                // left
      static_cast<uint8_t>(e.X2 - length - 1),                       // right
  };
  int row = where < 3 ? e.Y1 : e.Y2;
  WriteClipped(columns[where % 3], row, attribute, title + 1, length, e.X1, e.X2);
}
