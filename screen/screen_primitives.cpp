// Direct screen output: counted texts and runs of cells written straight
// into video memory, attribute bytes, the cursor's size, and the screen's
// start.
//
// On a colour display each cell that WriteAt stores, and each byte that
// SaveCells and RestoreCells move, is moved in a horizontal retrace, with
// interrupts held off for that one cell or byte only, so the adapter shows
// no snow. The monochrome adapter needs no wait.
#include "screen/screen_primitives.h"

#include "platform/pc/bios_video.h"
#include "platform/pc/display_status.h"
#include "platform/pc/interrupts.h"
#include "platform/pc/port_io.h"
#include "platform/pc/video_memory.h"
#include "screen/console_state.h"

namespace {

// Waits for the start of the next horizontal retrace on the display status
// port (while bit 0 is 1, then while it is 0).
inline void WaitForRetrace() {
  while (PortIn(kDisplayStatusPort) & 0x01) {
  }  // a retrace is in progress: let it end
  while (!(PortIn(kDisplayStatusPort) & 0x01)) {
  }  // until the next one begins
}

}  // namespace

// A counted text into consecutive cells from an absolute position. No
// clipping: a run past column 79 goes on at the start of the next row.
void WriteAt(uint8_t column, uint8_t row, uint8_t attribute, const uint8_t* text) {
  uint8_t length = text[0];
  uint16_t offset = CellOffset(column, row);
  uint16_t high = static_cast<uint16_t>(attribute << 8);
  if (IsMonoDisplay()) {
    for (int i = 0; i < length; ++i, offset += 2)
      VideoPokeWord(kMonoSegment, offset, static_cast<uint16_t>(high | text[1 + i]));
    return;
  }
  for (int i = 0; i < length; ++i, offset += 2) {
    uint16_t cell = static_cast<uint16_t>(high | text[1 + i]);
    DisableInterrupts();
    WaitForRetrace();
    VideoPokeWord(kColourSegment, offset, cell);
    EnableInterrupts();
  }
}

// Runs of cells copied out of video memory and back, character and
// attribute interleaved as the screen holds them.
void SaveCells(uint8_t column, uint8_t row, uint8_t count, uint8_t* buffer) {
  uint16_t offset = CellOffset(column, row);
  int bytes = 2 * count;
  if (IsMonoDisplay()) {
    for (int i = 0; i < bytes; ++i) buffer[i] = VideoPeekByte(kMonoSegment, static_cast<uint16_t>(offset + i));
    return;
  }
  for (int i = 0; i < bytes; ++i) {
    DisableInterrupts();
    WaitForRetrace();
    uint8_t value = VideoPeekByte(kColourSegment, static_cast<uint16_t>(offset + i));
    EnableInterrupts();
    buffer[i] = value;
  }
}

void RestoreCells(uint8_t column, uint8_t row, uint8_t count, const uint8_t* buffer) {
  uint16_t offset = CellOffset(column, row);
  int bytes = 2 * count;
  if (IsMonoDisplay()) {
    for (int i = 0; i < bytes; ++i)
      VideoPokeByte(kMonoSegment, static_cast<uint16_t>(offset + i), buffer[i]);
    return;
  }
  for (int i = 0; i < bytes; ++i) {
    uint8_t value = buffer[i];
    DisableInterrupts();
    WaitForRetrace();
    VideoPokeByte(kColourSegment, static_cast<uint16_t>(offset + i), value);
    EnableInterrupts();
  }
}

// The foreground is not masked: 128 + colour gives a blinking colour.
uint8_t MakeAttr(uint8_t foreground, uint8_t background) {
  return static_cast<uint8_t>(background * 16 + foreground);
}

// The hardware cursor covers the lowest `lines` scan lines of the cell: the
// cell has 14 scan lines on a monochrome display, 8 on a colour one. More
// lines than the cell has give a full block; 0 hides the cursor (start
// below end).
void SetCursorSize(uint8_t lines) {
  uint8_t bottom = IsMonoDisplay() ? 13 : 7;
  uint8_t top = lines <= bottom ? static_cast<uint8_t>(bottom - lines + 1) : 0;
  BiosSetCursorType(top, bottom);
}

// A monochrome display is put into text mode 7 through the console, which
// also clears it.
void ScreenStartup() {
  if (IsMonoDisplay()) ConsoleSelectMonoMode();
}
