// The line parameters dialog. One table row per field: its prompt, where
// the field sits on the screen, what may be typed, what an empty entry
// becomes, and the conversion into the program state. The prompts are
// written through the console from the caller's cursor; each field starts
// right after its prompt, so the table's columns follow from the prompt
// lengths and a viewport starting at column 14.
#include "functions/comm_parameters_dialog.h"

#include <cstdint>
#include <cstring>

#include "core/program_state.h"
#include "input/field_editor.h"
#include "screen/console.h"
#include "screen/screen_roles.h"

namespace {

// The text read as a decimal number: leading blanks, an optional sign and
// digits, nothing after them. Anything else, or a value outside
// [low, high] (what the target variable holds), is not a number and gives
// 0. Only a preset from the settings file can be anything but digits.
constexpr int64_t kTooLarge = int64_t{1} << 32;

int32_t NumberOf(const FieldText& text, int32_t low, int32_t high) {
  int i = 0;
  while (i < text.length && text.chars[i] == ' ') ++i;
  bool negative = i < text.length && text.chars[i] == '-';
  if (i < text.length && (text.chars[i] == '-' || text.chars[i] == '+')) ++i;
  if (i == text.length) return 0;
  int64_t value = 0;
  for (; i < text.length; ++i) {
    uint8_t ch = text.chars[i];
    if (ch < '0' || ch > '9') return 0;
    value = value * 10 + (ch - '0');
    if (value > kTooLarge) return 0;  // far outside every target; stops the growth
  }
  if (negative) value = -value;
  return value < low || value > high ? 0 : static_cast<int32_t>(value);
}

constexpr int32_t kBaudRates[] = {75, 110, 150, 300, 600, 1200, 1800, 2400, 4800, 9600, 19200};

// Each conversion stores its field's value; false when the entry is refused
// and the field must be edited again (only the baud rate refuses).
bool StorePort(const FieldText& t) {
  State.PortIndex = t.length != 0 && t.chars[0] == '2' ? 1 : 0;
  return true;
}
bool StoreBaudRate(const FieldText& t) {
  int32_t rate = NumberOf(t, 0, 99999);
  for (int32_t accepted : kBaudRates) {
    if (rate == accepted) {
      State.BaudRate = rate;
      return true;
    }
  }
  return false;
}
bool StoreDataBits(const FieldText& t) {
  State.DataBits = static_cast<int16_t>(NumberOf(t, INT16_MIN, INT16_MAX));
  return true;
}
// A first character other than O, E or N leaves the parity as it was.
bool StoreParity(const FieldText& t) {
  uint8_t letter = t.length != 0 ? t.chars[0] : 0;
  if (letter == 'O') State.Parity = 2;
  if (letter == 'E') State.Parity = 1;
  if (letter == 'N') State.Parity = 0;
  return true;
}
bool StoreStopBits(const FieldText& t) {
  State.StopBits = static_cast<int16_t>(NumberOf(t, INT16_MIN, INT16_MAX));
  return true;
}
bool StoreCharDelay(const FieldText& t) {
  State.CharDelayMs = static_cast<uint16_t>(NumberOf(t, 0, UINT16_MAX));
  return true;
}

struct CommField {
  const char* prompt;
  int16_t column, row, width;  // 1-based screen position of the field
  const char* allowed;
  FieldOptions options;
  const char* emptyEntry;  // nullptr: an empty entry stays empty
  bool (*store)(const FieldText&);
};

constexpr FieldOptions kKeep = FieldSet({FieldOption::KeepText});
constexpr FieldOptions kUpperKeep = FieldSet({FieldOption::UpperCase, FieldOption::KeepText});
constexpr const char* kDigits = "0123456789";

// Field 6's prompt ends in the unit: the field covers the three blanks
// before "ms".
constexpr CommField kCommFields[7] = {
    {},
    {" Communications port number (1 or 2): ", 52, 13, 1, "12", kKeep, "1", StorePort},
    {" Baud rate (75-19200): ", 37, 14, 5, kDigits, kKeep, nullptr, StoreBaudRate},
    {" Number of data bits (6, 7, 8): ", 46, 15, 1, "678", kKeep, "8", StoreDataBits},
    {" Data parity (O, E, N): ", 38, 16, 1, "OEN", kUpperKeep, "N", StoreParity},
    {" Number of stop bits (1, 2): ", 43, 17, 1, "12", kKeep, "1", StoreStopBits},
    {" Intercharacter delay for macros/files:    ms", 54, 18, 3, kDigits, kKeep, "00",
     StoreCharDelay},
};

template <size_t N, size_t M>
void CopyText(CountedText<N>& to, const CountedText<M>& from) {
  to.length = static_cast<uint8_t>(from.length < N ? from.length : N);
  std::memcpy(to.chars, from.chars, to.length);
}

bool SameText(const Text80& a, const FieldText& b) {
  return a.length == b.length && std::memcmp(a.chars, b.chars, a.length) == 0;
}

// Takes `work` as the entry of field i: an empty entry becomes the field's
// empty-entry text, the conversion stores it, and a text that differs from
// the settings text replaces it. False when the conversion refuses it;
// nothing is kept then.
bool TakeEntry(int i, FieldText& work) {
  const CommField& field = kCommFields[i];
  if (work.length == 0 && field.emptyEntry != nullptr) work = MakeText<255>(field.emptyEntry);
  if (!field.store(work)) return false;
  if (!SameText(State.ConfigLines[i], work)) {
    CopyText(State.ConfigLines[i], work);
    State.SettingsChanged = 1;
  }
  return true;
}

// Edits field i until its conversion accepts the entry; the key that ended
// each entry does not matter (Esc takes the text as it is).
void AskField(int i) {
  const CommField& field = kCommFields[i];
  auto allowed = MakeText<16>(field.allowed);
  FieldText work;
  CopyText(work, State.ConfigLines[i]);
  for (;;) {
    KeyCode exitKey;
    EditField(exitKey, allowed.bytes(), work, kFieldAttr, field.column, field.row, field.width, ' ',
              field.options);
    if (TakeEntry(i, work)) return;
  }
}

}  // namespace

void CommParametersDialog() {
  SetTextColour(kTextColour);
  for (int i = 1; i <= 6; ++i) {
    ConsoleWriteText(kCommFields[i].prompt);
    AskField(i);
    if (i < 6) ConsoleWriteText("\r\n");
  }
}

// Enter leaves a kept text as it is, so each field's entry is its preset.
bool ConfirmCommParameters() {
  for (int i = 1; i <= 6; ++i) {
    FieldText work;
    CopyText(work, State.ConfigLines[i]);
    if (!TakeEntry(i, work)) return false;
  }
  return true;
}
