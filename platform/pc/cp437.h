// Code page 437, the PC's character set, and Unicode.
//
// Every one of the 256 codes has a glyph: 01h-1Fh and 7Fh show the PC's
// symbols (smileys, card suits, arrows, the house), 00h shows blank.
#pragma once
#include <cstdint>
#include <string>

// The glyph the PC shows for `code`.
char32_t Cp437ToUnicode(uint8_t code);
// Appends the UTF-8 of `c`, one of those glyphs (all below U+10000).
void AppendUtf8(std::string& out, char32_t c);
// A plain ASCII character (20h-7Eh) that stands for the glyph of `code`
// where the terminal can show nothing else: printable ASCII as itself, a
// letter with an accent as the letter, lines as - | + (= for double lines),
// shades and blocks as #, the symbols as what they look most like.
char Cp437ToAscii(uint8_t code);
// The code whose glyph is `ch` (a few look-alike characters such as Greek
// beta for sharp s are accepted too), or -1 when code page 437 has none.
// U+0000 has none: the PC's blank 00h is not typed as a character.
int UnicodeToCp437(char32_t ch);
