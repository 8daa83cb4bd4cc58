// An attribute byte from foreground and background. The foreground is not
// masked: 128 + colour gives a blinking colour.
#include "screen/screen_primitives.h"

uint8_t MakeAttr(uint8_t foreground, uint8_t background) {
  return static_cast<uint8_t>(background * 16 + foreground);
}
