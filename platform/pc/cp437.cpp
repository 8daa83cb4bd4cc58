#include "platform/pc/cp437.h"

namespace {

// Glyphs of 00h-1Fh: the PC shows these symbols for the control codes.
constexpr char16_t kLowGlyphs[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  //
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  //
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  //
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

// Glyphs of 80h-FFh.
constexpr char16_t kHighGlyphs[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80h
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  //
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90h
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  //
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0h
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  //
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0h
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  //
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0h
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  //
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0h
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  //
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0h
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  //
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0h
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  //
};

constexpr char16_t kHouse = 0x2302;  // 7Fh

// ASCII stand-ins, in the order of the tables above.
constexpr char kLowAscii[33] =
    " oo*****#o#mfdd*"  // 00h: smileys, card suits, bullets, gender signs, notes, sun
    "><|!PS_|^v><L-^v";  // 10h: pointers, arrows, pilcrow, section, right angle
constexpr char kHighAscii[129] =
    "CueaaaaceeeiiiAA"  // 80h
    "EaAooouuyOUcLYPf"  // 90h
    "aiounNao?--%%!<>"  // A0h
    "###|++++++|+++++"  // B0h
    "++++-++++++++=++"  // C0h
    "+++++++++++#####"  // D0h
    "aBGpSsutFOOd8fen"  // E0h
    "=+><||/~o..vn2# ";  // F0h
constexpr char kHouseAscii = '^';

// Characters that are not a glyph of the table but that people type or
// paste for one: the Greek letters the PC's look-alikes stand for.
struct Alias {
  char16_t ch;
  uint8_t code;
};
constexpr Alias kAliases[] = {
    {0x03B2, 0xE1},  // beta for sharp s
    {0x03BC, 0xE6},  // Greek mu for micro sign
    {0x2126, 0xEA},  // ohm sign for Omega
    {0x2211, 0xE4},  // n-ary summation for Sigma
    {0x03D5, 0xED},  // phi symbol
    {0x2208, 0xEE},  // element of, for epsilon
};

}  // namespace

char32_t Cp437ToUnicode(uint8_t code) {
  if (code < 0x20) return kLowGlyphs[code];
  if (code < 0x7F) return code;
  if (code == 0x7F) return kHouse;
  return kHighGlyphs[code - 0x80];
}

char Cp437ToAscii(uint8_t code) {
  if (code < 0x20) return kLowAscii[code];
  if (code < 0x7F) return static_cast<char>(code);
  if (code == 0x7F) return kHouseAscii;
  return kHighAscii[code - 0x80];
}

int UnicodeToCp437(char32_t ch) {
  if (ch >= 0x20 && ch < 0x7F) return static_cast<int>(ch);
  if (ch == kHouse) return 0x7F;
  if (ch < 0xA0 || ch > 0xFFFF) return -1;
  for (int i = 0; i < 128; ++i)
    if (kHighGlyphs[i] == ch) return 0x80 + i;
  for (int i = 1; i < 32; ++i)
    if (kLowGlyphs[i] == ch) return i;
  for (const Alias& alias : kAliases)
    if (alias.ch == ch) return alias.code;
  return -1;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}
