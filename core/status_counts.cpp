#include "core/status_counts.h"

#include "core/program_state.h"
#include "screen/counted_text.h"
#include "screen/screen_primitives.h"

namespace {

constexpr uint8_t kFieldWidth = 5;

// The decimal text of `count`, a "-" in front when negative, padded with
// spaces in front to the field width. Built from the right into the
// caller's text.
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

// A field's text as last shown, and its count. The In field is refreshed
// for every received byte, nearly always with a count one more than the
// last: its text is then the last one with the digits stepped from the
// right, which costs a compare or two where a conversion costs a division
// per digit.
struct CountField {
  uint8_t column;
  bool known;  // text holds the text of count
  int16_t count;
  CountedText<6> text;
  // Whether the sixth column holds a digit of a six-character count,
  // which a shorter text must blank again.
  bool wide;
};

CountField fields[2] = {{kInFieldColumn, false, 0, {}, false}, {kOutFieldColumn, false, 0, {}, false}};

// One more: a positive count's digits count up, a negative count's
// magnitude counts down. False when the text changes shape (a new digit, or
// a leading zero to drop): then it is converted afresh.
bool StepText(CountedText<6>& text, bool negative) {
  // Nine steps in ten change the last digit alone (a text ends in a digit).
  uint8_t& last = text.chars[text.length - 1];
  if (negative ? last > '1' : last < '9') {
    last = static_cast<uint8_t>(negative ? last - 1 : last + 1);
    return true;
  }
  const uint8_t wrapsFrom = negative ? '0' : '9';
  const uint8_t wrapsTo = negative ? '9' : '0';
  int i = text.length - 1;
  while (i > 0 && text.chars[i] == wrapsFrom) text.chars[i--] = wrapsTo;
  const uint8_t digit = text.chars[i];
  if (digit < '0' || digit > '9' || digit == wrapsFrom) return false;
  text.chars[i] = static_cast<uint8_t>(negative ? digit - 1 : digit + 1);
  return !(negative && digit == '1' && text.chars[i - 1] == '-');
}

void UpdateText(CountField& field, int16_t count) {
  const bool oneMore = field.known && count == field.count + 1;  // int: no wrap
  if (!oneMore || !StepText(field.text, field.count < 0)) CountText(count, field.text);
  field.count = count;
  field.known = true;
}

// The cell right of a field, as the status line has it: a blank in the
// status line's text colour.
const CountedText<1> kStatusBlank = MakeText<1>(" ");

void ShowCount(int16_t count, CountField& field) {
  UpdateText(field, count);
  WriteAt(field.column, kStatusRow, kStatusFieldAttr, field.text.bytes());
  if (field.text.length > kFieldWidth) {
    field.wide = true;
  } else if (field.wide) {
    WriteAt(static_cast<uint8_t>(field.column + kFieldWidth), kStatusRow, kTextAttr, kStatusBlank.bytes());
    field.wide = false;
  }
}

}  // namespace

void ShowInCount() { ShowCount(State.InCount, fields[0]); }

void ShowOutCount() { ShowCount(State.OutCount, fields[1]); }
