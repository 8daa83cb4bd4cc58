// A counted text written into consecutive cells from an absolute position.
// No clipping: a run past column 79 goes on at the start of the next row.
// On a colour display each cell is stored in a retrace, with interrupts held
// off for that one cell only.
#include "platform/interrupts.h"
#include "platform/video_memory.h"
#include "screen/screen_internal.h"
#include "screen/screen_primitives.h"
#include "screen/screen_roles.h"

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
