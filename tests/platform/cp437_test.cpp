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

// Code 0 is left out because it shows as a space, like 20h, and the way back can give only one of
// them: 20h.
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

TEST(Cp437, AsciiStandIns) {
  struct {
    uint8_t code;
    char ascii;
  } const cases[] = {
      {0x00, ' '}, {0x01, 'o'}, {0x18, '^'}, {0x41, 'A'}, {0x7E, '~'}, {0x7F, '^'},
      {0x80, 'C'}, {0x82, 'e'}, {0x9A, 'U'}, {0x9C, 'L'}, {0xB0, '#'}, {0xB3, '|'},
      {0xBA, '|'}, {0xBB, '+'}, {0xC4, '-'}, {0xC9, '+'}, {0xCD, '='}, {0xD9, '+'},
      {0xDA, '+'}, {0xDB, '#'}, {0xDF, '#'}, {0xE1, 'B'}, {0xF1, '+'}, {0xF8, 'o'},
      {0xFE, '#'}, {0xFF, ' '},
  };
  for (const auto& c : cases) EXPECT_EQ(Cp437ToAscii(c.code), c.ascii) << int{c.code};
  // Every code has one, and it is printable: nothing else reaches a
  // terminal that is not in UTF-8.
  for (int code = 0; code < 256; ++code) {
    const char ascii = Cp437ToAscii(static_cast<uint8_t>(code));
    // Where char is signed, a byte from 80h up is negative and fails the first comparison.
    EXPECT_TRUE(ascii >= 0x20 && ascii < 0x7F) << code;
  }
}

}  // namespace
