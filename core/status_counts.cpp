#include "core/status_counts.h"

#include "core/program_state.h"
#include "screen/counted_text.h"
#include "screen/screen_primitives.h"

namespace {

constexpr uint8_t kFieldWidth = 5;

// The decimal text of `count`, a "-" in front when negative, padded with
// spaces in front to the field width.
CountedText<6> CountText(int16_t count) {
  uint8_t digits[6];
  uint8_t n = 0;
  int value = count;
  unsigned magnitude = value < 0 ? static_cast<unsigned>(-value) : static_cast<unsigned>(value);
  do {
    digits[n++] = static_cast<uint8_t>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) digits[n++] = '-';

  CountedText<6> text;
  uint8_t pad = n < kFieldWidth ? kFieldWidth - n : 0;
  for (uint8_t i = 0; i < pad; ++i) text.chars[i] = ' ';
  for (uint8_t i = 0; i < n; ++i) text.chars[pad + i] = digits[n - 1 - i];
  text.length = pad + n;
  return text;
}

void ShowCount(int16_t count, uint8_t column) {
  CountedText<6> text = CountText(count);
  WriteAt(column, kStatusRow, kStatusFieldAttr, text.bytes());
}

}  // namespace

void ShowInCount() { ShowCount(State.InCount, kInFieldColumn); }

void ShowOutCount() { ShowCount(State.OutCount, kOutFieldColumn); }
