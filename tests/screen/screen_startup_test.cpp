#include <gtest/gtest.h>

#include "platform/headless/headless_host.h"
#include "screen/console.h"
#include "screen/screen_primitives.h"
#include "screen_test_cells.h"

namespace {

TEST(ScreenStartup, MonochromeDisplayGetsTextMode7Cleared) {
  ResetHeadless(/*mono=*/true);
  ConsoleInit();
  FillScreen(kMonoSegment, '.', 0x70);
  SetViewport(3, 2, 77, 11);
  ScreenStartup();
  EXPECT_EQ(BiosVideoMode(), 7);
  EXPECT_EQ(TextAt(0, 0, 80, kMonoSegment), std::string(80, ' '));
  EXPECT_EQ(TextAt(0, 24, 80, kMonoSegment), std::string(80, ' '));
  EXPECT_EQ(AttrAt(79, 24, kMonoSegment), 0x07);
  // The console starts afresh on the whole screen.
  ConsoleWriteText("X");
  EXPECT_EQ(CharAt(0, 0, kMonoSegment), 'X');
}

TEST(ScreenStartup, ColourDisplayIsLeftAlone) {
  ResetHeadless(/*mono=*/false);
  ConsoleInit();
  FillScreen(kColourSegment, '.', 0x07);
  uint8_t mode = BiosVideoMode();
  ScreenStartup();
  EXPECT_EQ(BiosVideoMode(), mode);
  EXPECT_EQ(TextAt(0, 0, 80), std::string(80, '.'));
}

TEST(ConsoleSelectMonoMode, SwitchesAColourScreenToTheMonochromeSegment) {
  ResetHeadless(/*mono=*/false);
  ConsoleInit();
  FillScreen(kColourSegment, '.', 0x07);
  ConsoleSelectMonoMode();
  EXPECT_EQ(BiosVideoMode(), 7);
  ConsoleWriteText("M");
  EXPECT_EQ(CharAt(0, 0, kMonoSegment), 'M');
  EXPECT_EQ(CharAt(1, 0, kMonoSegment), ' ');
  EXPECT_EQ(CharAt(0, 0, kColourSegment), '.');
}

}  // namespace
