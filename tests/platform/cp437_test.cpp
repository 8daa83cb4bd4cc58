#include <gtest/gtest.h>

#include "platform/pc/cp437.h"

namespace {

TEST(Cp437, GlyphsOfControlCodesAndTheUpperHalf) {
  struct {
    uint8_t code;
    char32_t glyph;
  } const cases[] = {
      {0x00, U' '}, {0x01, U'☺'}, {0x03, U'♥'}, {0x07, U'•'}, {0x0A, U'◙'}, {0x0D, U'♪'},
      {0x1B, U'←'}, {0x1F, U'▼'}, {0x41, U'A'}, {0x7F, U'⌂'}, {0x80, U'Ç'}, {0x9C, U'£'},
      {0xB0, U'░'}, {0xC9, U'╔'}, {0xCD, U'═'}, {0xDB, U'█'}, {0xE1, U'ß'}, {0xFE, U'■'},
      {0xFF, U'\u00A0'},
  };
  for (const auto& c : cases) EXPECT_EQ(Cp437ToUnicode(c.code), c.glyph) << int{c.code};
}

TEST(Cp437, EveryCodeButBlankRoundTrips) {
  for (int code = 1; code < 256; ++code)
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(static_cast<uint8_t>(code))), code) << code;
}

TEST(Cp437, CharactersWithoutACode) {
  EXPECT_EQ(UnicodeToCp437(0), -1);
  EXPECT_EQ(UnicodeToCp437(U'€'), -1);
  EXPECT_EQ(UnicodeToCp437(U'\u00C0'), -1);  // A grave: not in the code page
  EXPECT_EQ(UnicodeToCp437(U'😀'), -1);
  EXPECT_EQ(UnicodeToCp437(U'β'), 0xE1);  // look-alike accepted for sharp s
}

}  // namespace
