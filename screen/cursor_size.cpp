// The hardware cursor covers the lowest `lines` scan lines of the cell: the
// cell has 14 scan lines on a monochrome display, 8 on a colour one. More
// lines than the cell has give a full block; 0 hides the cursor (start
// below end).
#include "platform/bios_video.h"
#include "platform/video_memory.h"
#include "screen/screen_primitives.h"
#include "screen/screen_roles.h"

void SetCursorSize(uint8_t lines) {
  uint8_t bottom = IsMonoDisplay() ? 13 : 7;
  uint8_t top = lines <= bottom ? static_cast<uint8_t>(bottom - lines + 1) : 0;
  BiosSetCursorType(top, bottom);
}
