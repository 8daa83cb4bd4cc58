// Runs of cells copied out of video memory and back, character and
// attribute interleaved as the screen holds them. On a colour display each
// byte is moved in a retrace, with interrupts held off for that byte only.
#include "platform/interrupts.h"
#include "platform/video_memory.h"
#include "screen/screen_internal.h"
#include "screen/screen_primitives.h"
#include "screen/screen_roles.h"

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
