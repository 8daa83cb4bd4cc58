#include "core/status_counts.h"

#include "core/program_state.h"
#include "screen/counted_text.h"
#include "screen/screen_primitives.h"

namespace {

constexpr uint8_t kFieldWidth = 5;

// The decimal text of `count`, a "-" in front when negative, padded with
// spaces in front to the field width. Built from the right into the
// caller's text: this runs for every received byte.
void CountText(int16_t count, CountedText<6>& text) {
  uint8_t digits[6];
  uint8_t start = sizeof digits;
  unsigned magnitude = count < 0 ? static_cast<unsigned>(-count) : static_cast<unsigned>(count);
  do {
    digits[--start] = static_cast<uint8_t>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (count < 0) digits[--start] = '-';
  while (sizeof digits - start < kFieldWidth) digits[--start] = ' ';
  text.length = static_cast<uint8_t>(sizeof digits - start);
  for (uint8_t i = 0; i < text.length; ++i) text.chars[i] = digits[start + i];
}

// The cell right of a field, as the status line has it: a blank in the
// status line's text colour.
const CountedText<1> kStatusBlank = MakeText<1>(" ");

// Whether the sixth column of each field (In, Out) holds a digit of a
// six-character count, which a shorter text must blank again.
bool wideShown[2] = {false, false};

void ShowCount(int16_t count, uint8_t column, bool& wide) {
  CountedText<6> text;
  CountText(count, text);
  WriteAt(column, kStatusRow, kStatusFieldAttr, text.bytes());
  if (text.length > kFieldWidth) {
    wide = true;
  } else if (wide) {
    WriteAt(static_cast<uint8_t>(column + kFieldWidth), kStatusRow, kTextAttr, kStatusBlank.bytes());
    wide = false;
  }
}

}  // namespace

void ShowInCount() { ShowCount(State.InCount, kInFieldColumn, wideShown[0]); }

void ShowOutCount() { ShowCount(State.OutCount, kOutFieldColumn, wideShown[1]); }
