// Start of the program: a monochrome display is put into text mode 7
// through the console, which also clears it.
#include "platform/video_memory.h"
#include "screen/console.h"
#include "screen/screen_primitives.h"
#include "screen/screen_roles.h"

void ScreenStartup() {
  if (IsMonoDisplay()) ConsoleSelectMonoMode();
}
