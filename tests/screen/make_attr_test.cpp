/*
 * Checks how MakeAttr packs two colours into one attribute byte; 143 on 1 gives 16 + 143 = 159, or
 * 9Fh.
 */
#include <gtest/gtest.h>

#include "screen/screen_primitives.h"

namespace {

TEST(MakeAttr, BackgroundTimesSixteenPlusUnmaskedForeground) {
  struct Case {
    uint8_t foreground, background, attribute;
  };
  const Case cases[] = {
      {7, 0, 0x07},
      {15, 0, 0x0F},
      {0, 7, 0x70},
      {14, 0, 0x0E},
      {143, 1, 0x9F},  // 128 + 15: blink set by the foreground itself
  };
  for (const Case& c : cases)
    EXPECT_EQ(MakeAttr(c.foreground, c.background), c.attribute)
        << int(c.foreground) << "," << int(c.background);
}

}  // namespace
