// The input filters dialog: one table row per mask, its prompt, where its
// field sits on the screen (right after the prompt, written from the left
// edge of the window's inside at column 12) and what an empty entry
// becomes.
#include "functions/input_filters_dialog.h"

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "core/program_state.h"
#include "core/traffic_windows.h"
#include "functions/dialog_frame.h"
#include "input/field_editor.h"
#include "screen/console.h"
#include "screen/screen_roles.h"

namespace {

constexpr DialogWindow kFiltersWindow = {
    11, 9, 69, 15, 7, 0, 2, 0, " Change Input Filters ", 0, kFrameAttr};

struct MaskField {
  const char* prompt;
  int16_t column, row;  // 1-based screen position of the field
  const char* emptyEntry;
  uint8_t* mask;
};

const MaskField kMaskFields[] = {
    {" AND filter for incoming characters (0-FFh): ", 57, 11, "FF", &State.FilterAnd},
    {" OR filter for incoming characters (0-FFh): ", 56, 12, "00", &State.FilterOr},
    {" Exclusive OR filter for incoming characters (0-FFh): ", 66, 13, "00", &State.FilterXor},
};

constexpr int16_t kMaskWidth = 2;
const CountedText<16> kHexDigits = MakeText<16>("0123456789ABCDEF");

// The entry read as a hexadecimal number; its low byte is the mask. Only
// hex digits can be typed, so every entry converts.
uint8_t HexValue(const FieldText& text) {
  unsigned value = 0;
  for (uint8_t i = 0; i < text.length; ++i) {
    uint8_t ch = text.chars[i];
    unsigned digit = ch >= 'A' ? ch - 'A' + 10u : ch - '0';
    value = (value << 4 | digit) & 0xFFFFu;
  }
  return static_cast<uint8_t>(value);
}

void AskMask(const MaskField& field) {
  ConsoleWriteText(field.prompt);
  FieldText text;
  text.length = 2;
  text.chars[0] = HexDigit(*field.mask >> 4);
  text.chars[1] = HexDigit(*field.mask);
  KeyCode exitKey;
  EditField(exitKey, kHexDigits.bytes(), text, kFieldAttr, field.column, field.row, kMaskWidth,
            ' ', FieldSet({FieldOption::UpperCase, FieldOption::KeepText}));
  if (text.length == 0) text = MakeText<255>(field.emptyEntry);
  *field.mask = HexValue(text);
}

}  // namespace

void InputFiltersDialog() {
  OpenDialog(kFiltersWindow);
  SetTextColour(kTextColour);
  ConsoleWriteText("\r\n");  // the first prompt on screen row 11
  for (size_t i = 0; i < std::size(kMaskFields); ++i) {
    AskMask(kMaskFields[i]);
    if (i + 1 < std::size(kMaskFields)) ConsoleWriteText("\r\n");
  }
  CloseDialog();
}
