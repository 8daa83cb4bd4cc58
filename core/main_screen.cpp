/*
 * Paints the whole screen: the status line on row 13 under a full-screen viewport, then one frame
 * in each of the 12-row viewports above and below it. Cursor moves count from the current
 * viewport's corner, so the same frame code serves both areas, and each viewport must be set
 * before its drawing. It ends with a home cursor saved for each area and a switch to the ASCII
 * one.
 */
#include "core/main_screen.h"

#include <cstdint>

#include "core/program_state.h"
#include "core/status_counts.h"
#include "core/traffic_windows.h"
#include "screen/console.h"
#include "screen/counted_text.h"
#include "screen/screen_primitives.h"
#include "screen/screen_roles.h"

namespace {

// Code page 437 frame characters.
constexpr uint8_t kTopLeft = 0xC9;
constexpr uint8_t kTopRight = 0xBB;
constexpr uint8_t kBottomLeft = 0xC8;
constexpr uint8_t kBottomRight = 0xBC;
constexpr uint8_t kHorizontal = 0xCD;
constexpr uint8_t kVertical = 0xBA;

constexpr int kFrameWidth = 77;  // columns 2-78
constexpr int kFrameRows = 12;   // top line, ten area rows, bottom line

constexpr const char* kKeySummary =
    " Alt-H:Help   Alt-1 thru Alt-0:Macros   Esc:Exit   Echo:    In:      Out:";
// "╡Portlux V4.2╞"
constexpr const char* kTitle = "\xB5Portlux V4.2\xC6";
constexpr uint8_t kTitleColumn = 3;
constexpr uint8_t kTitleRow = 0;


void WriteRun(uint8_t ch, int count) {
  for (int i = 0; i < count; ++i) ConsoleWriteChar(ch);
}

// "╔", the label between runs of "═" (the left run `leftRun` long), "╗".
void WriteTopLine(const char* label, int leftRun, int labelLength) {
  ConsoleWriteChar(kTopLeft);
  WriteRun(kHorizontal, leftRun);
  ConsoleWriteText(label);
  // Fills what the corners, left run and label leave: 77 - 2 - 34 - 7 = 34 for ASCII, 32 for hex.
  // A wrong labelLength would move the right corner off column 78.
  WriteRun(kHorizontal, kFrameWidth - 2 - leftRun - labelLength);
  ConsoleWriteChar(kTopRight);
}

// A frame filling the current viewport (rows 1-12 of it, columns 2-78).
void DrawFrame(const char* label, int leftRun, int labelLength) {
  MoveCursor(2, 1);
  WriteTopLine(label, leftRun, labelLength);
  for (int row = 2; row < kFrameRows; ++row) {
    MoveCursor(2, row);
    ConsoleWriteChar(kVertical);
    MoveCursor(78, row);
    ConsoleWriteChar(kVertical);
  }
  // The viewport's last row: the line ends at column 78 of 80, short of the edge where it could
  // wrap and scroll.
  MoveCursor(2, kFrameRows);
  ConsoleWriteChar(kBottomLeft);
  WriteRun(kHorizontal, kFrameWidth - 2);
  ConsoleWriteChar(kBottomRight);
}

void WriteField(uint8_t column, const char* text) {
  CountedText<5> field = MakeText<5>(text);
  WriteAt(column, kStatusRow, kStatusFieldAttr, field.bytes());
}

}  // namespace

void DrawMainScreen() {
  SetViewport(1, 1, 80, 25);
  SetTextBackground(0);
  SetTextColour(kTextColour);
  ClearViewport();

  MoveCursor(1, 13);
  ConsoleWriteText(kKeySummary);
  WriteField(kInFieldColumn, "    0");
  WriteField(kOutFieldColumn, "    0");
  WriteField(kEchoFieldColumn, "OFF");

  SetTextBackground(0);
  SetTextColour(kFrameColour);
  SetViewport(1, 1, 80, 12);
  DrawFrame(" ASCII ", 34, 7);

  SetTextColour(kTextColour);
  MoveCursor(1, 1);
  SaveAsciiCursor();

  SetTextColour(kFrameColour);
  SetTextBackground(0);
  SetViewport(1, 14, 80, 25);
  DrawFrame(" HEX CODE ", 33, 10);

  // Twelve characters between two bracket characters make the 14. The title overwrites part of the
  // upper frame's top line, so it follows that frame.
  CountedText<14> title = MakeText<14>(kTitle);
  WriteAt(kTitleColumn, kTitleRow, kFrameAttr, title.bytes());

  MoveCursor(1, 1);
  // Read while the hex viewport is still current, before the switch replaces it.
  State.HexCursor = {static_cast<int16_t>(CursorColumn()), static_cast<int16_t>(CursorRow())};

  SwitchToAscii();
}
