/*
 * Holds the video state; a mode change counts as a write.
 */
#include "platform/pc/bios_video.h"
#include "platform/pc/video_memory.h"

VideoState Video;
HardwareCursor Cursor;

void SetBiosVideoMode(uint8_t mode) {
  Video.biosVideoMode = mode;
  ++Video.writeCount;
}
