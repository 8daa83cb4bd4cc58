// Text mode 7: the BIOS mode byte selects the monochrome segment, and, as a
// mode set does, the screen is cleared and the console starts afresh
// (whole-screen viewport, light grey on black, cursor home).
#include "platform/video_memory.h"
#include "screen/console.h"

void ConsoleSelectMonoMode() {
  SetBiosVideoMode(kMonoTextMode);
  ConsoleInit();
  ClearViewport();
}
