// The console's state record, its start values and the hardware cursor that
// follows the console cursor.
#include "platform/bios_video.h"
#include "platform/video_memory.h"
#include "screen/console.h"
#include "screen/screen_internal.h"

ConsoleState Console;

void ConsoleInit() {
  Console.left = 1;
  Console.top = 1;
  Console.right = kScreenColumns;
  Console.bottom = kScreenRows;
  Console.column = 1;
  Console.row = 1;
  Console.attribute = 0x07;
  Console.refusalSeen = false;
  Console.refusalEndMs = 0;
  SyncHardwareCursor();
}
