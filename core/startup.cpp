/*
 * Puts the program state and the screen into their starting condition. The default settings are
 * kept as texts and the line parameters are derived from them, so LineParamsFromConfig has to run
 * after ConfigLines is filled. It reads nothing but those texts.
 */
#include "core/startup.h"

#include <cstdint>

#include "core/program_state.h"
#include "platform/video_memory.h"
#include "screen/console.h"
#include "screen/screen_roles.h"

namespace {

// Entry 0 is a placeholder that is not copied, since the settings are numbered 1 to 6.
constexpr const char* kDefaultConfigLines[7] = {"", "1", "1200", "8", "N", "1", "0"};

// The number at the start of a text (leading blanks skipped); 0 when it
// does not start with a digit. Large values saturate rather than overflow.
uint32_t LeadingNumber(const Text80& text) {
  uint8_t i = 0;
  while (i < text.length && text.chars[i] == ' ') ++i;
  uint32_t value = 0;
  for (; i < text.length && text.chars[i] >= '0' && text.chars[i] <= '9'; ++i) {
    // The largest result is 99999999 * 10 + 9 = 999999999, which fits 32 bits; digits after that
    // are skipped.
    if (value < 100000000u) value = value * 10 + (text.chars[i] - '0');
  }
  return value;
}

uint8_t ParityFromLetter(const Text80& text) {
  uint8_t letter = text.length != 0 ? text.chars[0] : 'N';
  if (letter == 'E' || letter == 'e') return 1;
  if (letter == 'O' || letter == 'o') return 2;
  return 0;
}

void ResetProgramState() {
  State.MacroFileName = MakeText<80>("PORTLUX.MAC");
  for (int i = 1; i <= 6; ++i) State.ConfigLines[i] = MakeText<80>(kDefaultConfigLines[i]);
  State.InCount = 0;
  State.OutCount = 0;
  // With these masks a received byte x gives ((x & 0xFF) | 0x00) ^ 0x00 = x, so it is shown
  // unchanged.
  State.FilterAnd = 0xFF;
  State.FilterOr = 0x00;
  State.FilterXor = 0x00;
  State.EchoOn = 0;
  State.SettingsChanged = 0;
  State.CaptureOn = 0;
  State.MacroDelayOn = 1;
  for (int i = 1; i <= 10; ++i) State.Macros[i] = Text80{};
}

}  // namespace

void LineParamsFromConfig() {
  State.PortIndex = LeadingNumber(State.ConfigLines[1]) == 2 ? 1 : 0;
  State.BaudRate = static_cast<double>(LeadingNumber(State.ConfigLines[2]));
  // The mask keeps the 16-bit value non-negative: 40000 becomes 7232.
  State.DataBits = static_cast<int16_t>(LeadingNumber(State.ConfigLines[3]) & 0x7FFF);
  State.Parity = ParityFromLetter(State.ConfigLines[4]);
  State.StopBits = static_cast<int16_t>(LeadingNumber(State.ConfigLines[5]) & 0x7FFF);
  State.CharDelayMs = static_cast<uint16_t>(LeadingNumber(State.ConfigLines[6]) & 0xFFFF);
}

void StartUp() {
  if (IsMonoDisplay()) ConsoleSelectMonoMode();
  ResetProgramState();
  SetTextColour(kTextColour);
  SetTextBackground(0);
  ClearViewport();
  LineParamsFromConfig();
}
