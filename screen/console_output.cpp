// Character output at the console cursor, and the scroll and blanking under
// it. Both of those work on the segment buffer as whole rows and note the
// change once, not per cell, so a scroll costs a few row copies however wide
// the viewport is.
//
// Output: 07h rings the bell, 08h moves left (not past the left edge,
// erasing nothing), 0Dh returns to the left edge, 0Ah moves down a row in
// the same column; every other byte is a glyph in the current attribute. Past the right edge output goes on at the
// start of the next row, and below the last row the viewport scrolls.
//
// This is the receive path's hot loop: per byte a switch, one cell store
// and the cursor update, no port I/O and no host call.
#include "screen/console_output.h"

#include <cstring>

#include "platform/pc/speaker.h"
#include "platform/pc/video_memory.h"
#include "screen/console_keys.h"
#include "screen/console_state.h"
#include "screen/screen_roles.h"

namespace {

uint8_t* CellAddress(int column, int row) {
  return VideoSegmentBase(ActiveVideoSegment()) + CellOffset(column, row);
}

void FillRow(uint8_t* cells, int width, uint8_t attribute) {
  for (int i = 0; i < width; ++i) {
    cells[2 * i] = ' ';
    cells[2 * i + 1] = attribute;
  }
}

// The bell is a tone start and stop with no wait between: on the terminal
// a tone start rings the terminal bell, and a flood of received BEL bytes
// must not stall the receive path. Kept out of line: inlined, its host call
// makes every glyph save and restore registers.
constexpr uint16_t kBellHz = 800;

[[gnu::noinline]] void RingBell() {
  SpeakerTone(kBellHz);
  SpeakerOff();
}

void LineFeed() {
  if (Console.row < Console.bottom - Console.top + 1)
    ++Console.row;
  else
    ScrollViewportUp();
}

void PutGlyph(uint8_t ch) {
  int column = Console.left + Console.column - 2;
  int row = Console.top + Console.row - 2;
  uint16_t offset = CellOffset(column, row);
  VideoPokeWord(ActiveVideoSegment(), offset,
                static_cast<uint16_t>(ch | (Console.attribute << 8)));
  if (Console.column < Console.right - Console.left + 1) {
    ++Console.column;
  } else {
    Console.column = 1;
    LineFeed();
  }
}

bool IsGlyph(uint8_t ch) {
  constexpr unsigned kControls = 1u << 0x07 | 1u << 0x08 | 1u << 0x0A | 1u << 0x0D;
  return ch > 0x0D || !((kControls >> ch) & 1);
}

// Nearly every write is glyphs that end left of the viewport's right edge:
// they are stored side by side from the cursor's cell and the cursor moves
// past them once. False, with nothing done, for any other write.
bool PutGlyphRun(const uint8_t* bytes, size_t count) {
  const int column = Console.left + Console.column - 2;  // absolute, 0-based
  if (column + static_cast<int>(count) >= Console.right) return false;  // reaches the edge cell
  for (size_t i = 0; i < count; ++i)
    if (!IsGlyph(bytes[i])) return false;
  const uint16_t segment = ActiveVideoSegment();
  const uint16_t high = static_cast<uint16_t>(Console.attribute << 8);
  uint16_t offset = CellOffset(column, Console.top + Console.row - 2);
  for (size_t i = 0; i < count; ++i, offset += 2) VideoPokeWord(segment, offset, high | bytes[i]);
  Console.column = static_cast<uint8_t>(Console.column + count);
  return true;
}

// One byte, controls acting, the hardware cursor left for the caller to
// put right. False for the bell, which moves nothing.
bool PutByte(uint8_t ch) {
  switch (ch) {
    case 0x07:
      RingBell();
      return false;
    case 0x08:
      if (Console.column > 1) --Console.column;
      break;
    case 0x0A:
      LineFeed();
      break;
    case 0x0D:
      Console.column = 1;
      break;
    default:
      PutGlyph(ch);
      break;
  }
  return true;
}

}  // namespace

void BlankCells(int column, int row, int width, int rows, uint8_t attribute) {
  for (int r = 0; r < rows; ++r) FillRow(CellAddress(column, row + r), width, attribute);
  ++Video.writeCount;
}

void ScrollViewportUp() {
  int column = Console.left - 1;
  int width = Console.right - Console.left + 1;
  size_t rowBytes = static_cast<size_t>(width) * 2;
  for (int row = Console.top - 1; row < Console.bottom - 1; ++row)
    std::memmove(CellAddress(column, row), CellAddress(column, row + 1), rowBytes);
  FillRow(CellAddress(column, Console.bottom - 1), width, Console.attribute);
  ++Video.writeCount;
}

void PutConsoleByte(uint8_t ch) {
  if (PutByte(ch)) SyncHardwareCursor();
}

void ConsoleWriteChar(uint8_t ch) { ConsoleWrite(&ch, 1); }

// The hardware cursor is put on the console cursor once, after the write:
// nothing reads it between.
void ConsoleWrite(const uint8_t* bytes, size_t count) {
  CheckConsoleBreak();
  bool moved = count != 0 && PutGlyphRun(bytes, count);
  if (!moved)
    for (size_t i = 0; i < count; ++i) moved |= PutByte(bytes[i]);
  if (moved) SyncHardwareCursor();
}

void ConsoleWriteText(const char* text) {
  CheckConsoleBreak();
  for (const char* p = text; *p != '\0'; ++p) PutConsoleByte(static_cast<uint8_t>(*p));
}
