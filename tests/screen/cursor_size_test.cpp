/*
 * Checks the first and last scan lines that SetCursorSize leaves in Cursor on colour and
 * monochrome displays.
 */
#include <gtest/gtest.h>

#include "platform/headless/headless_host.h"
#include "platform/pc/bios_video.h"
#include "screen/screen_primitives.h"

namespace {

TEST(SetCursorSize, CoversTheLowestScanLinesOfTheCell) {
  struct Case {
    bool mono;
    uint8_t lines, start, end;
  };
  // The start is end + 1 - lines, held at 0: 7 + 1 - 5 = 3. Zero lines puts it one past the end.
  const Case cases[] = {
      {false, 2, 6, 7},  {false, 5, 3, 7},  {false, 20, 0, 7},  {false, 0, 8, 7},
      {true, 2, 12, 13}, {true, 5, 9, 13},  {true, 20, 0, 13},  {true, 0, 14, 13},
  };
  for (const Case& c : cases) {
    ResetHeadless(c.mono);
    SetCursorSize(c.lines);
    EXPECT_EQ(Cursor.startLine, c.start) << (c.mono ? "mono " : "colour ") << int(c.lines);
    EXPECT_EQ(Cursor.endLine, c.end) << (c.mono ? "mono " : "colour ") << int(c.lines);
  }
}

}  // namespace
