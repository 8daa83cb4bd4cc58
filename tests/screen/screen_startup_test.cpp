/*
 * Checks what ScreenStartup does on each display type: a monochrome one ends in mode 7 with a
 * blank page, a colour one keeps its mode and contents. ConsoleSelectMonoMode is checked
 * separately, as it moves output to the monochrome segment even from a colour screen.
 */
#include <gtest/gtest.h>

#include "platform/headless/headless_host.h"
#include "screen/console.h"
#include "screen/screen_primitives.h"
#include "tests/support/screen_cells.h"

namespace {

TEST(ScreenStartup, MonochromeDisplayGetsTextMode7Cleared) {
  ResetHeadless(/*mono=*/true);
  ConsoleInit();
  // Attribute 70h differs from the expected 07h, so the clear has to reset attributes as well as
  // characters.
  kVideo.On(kMonoSegment).Fill('.', 0x70);
  // With this viewport still in force, the X written later would land at (2, 1) instead of (0, 0).
  SetViewport(3, 2, 77, 11);
  ScreenStartup();
  EXPECT_EQ(BiosVideoMode(), 7);
  EXPECT_EQ(kVideo.On(kMonoSegment).Text(0, 0, 80), std::string(80, ' '));
  EXPECT_EQ(kVideo.On(kMonoSegment).Text(0, 24, 80), std::string(80, ' '));
  EXPECT_EQ(kVideo.On(kMonoSegment).Attr(79, 24), 0x07);
  // The console starts afresh on the whole screen.
  ConsoleWriteText("X");
  EXPECT_EQ(kVideo.On(kMonoSegment).Char(0, 0), 'X');
}

TEST(ScreenStartup, ColourDisplayIsLeftAlone) {
  ResetHeadless(/*mono=*/false);
  ConsoleInit();
  kVideo.Fill('.', 0x07);
  uint8_t mode = BiosVideoMode();
  ScreenStartup();
  EXPECT_EQ(BiosVideoMode(), mode);
  EXPECT_EQ(kVideo.Text(0, 0, 80), std::string(80, '.'));
}

TEST(ConsoleSelectMonoMode, SwitchesAColourScreenToTheMonochromeSegment) {
  ResetHeadless(/*mono=*/false);
  ConsoleInit();
  kVideo.Fill('.', 0x07);
  ConsoleSelectMonoMode();
  EXPECT_EQ(BiosVideoMode(), 7);
  ConsoleWriteText("M");
  EXPECT_EQ(kVideo.On(kMonoSegment).Char(0, 0), 'M');
  EXPECT_EQ(kVideo.On(kMonoSegment).Char(1, 0), ' ');
  EXPECT_EQ(kVideo.Char(0, 0), '.');
}

}  // namespace
