// Text colour and background: each changes only its part of the attribute
// (foreground and blink in bits 0-3 and 7, background in bits 4-6).
#include "screen/console.h"

void SetTextColour(int colour) {
  uint8_t blink = colour > 15 ? 0x80 : 0x00;
  Console.attribute =
      static_cast<uint8_t>((Console.attribute & 0x70) | blink | (colour & 0x0F));
}

void SetTextBackground(int colour) {
  Console.attribute =
      static_cast<uint8_t>((Console.attribute & 0x8F) | ((colour & 0x07) << 4));
}
