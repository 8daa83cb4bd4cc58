// Texts and the clock the line backends share.
#include <time.h>

#include <cstring>

#include "platform/host/line_backends.h"

// Builds the short strings that describe a line, FormatLineState putting the speed before
// FormatCharacterFormat's result, and reads the monotonic clock in microseconds; an index other
// than 1 is named COM1.
std::string PortName(int index) { return index == 1 ? "COM2" : "COM1"; }

std::string FormatCharacterFormat(const LineSettings& settings) {
  std::string s;
  s += static_cast<char>('0' + settings.dataBits % 10);
  s += settings.parity;
  s += static_cast<char>('0' + settings.stopBits % 10);
  return s;
}

std::string FormatLineState(uint32_t speed, const LineSettings& settings,
                            const ModemOutputs& outputs) {
  std::string s = std::to_string(speed) + " " + FormatCharacterFormat(settings);
  if (outputs.dtr) s += " DTR";
  if (outputs.rts) s += " RTS";
  return s;
}

std::string EscapedForTerminal(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : text) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte < 0x20 || byte == 0x7F) {
      out += "\\x";
      // High nibble first: byte 0x1B gives 1, then 11, the digit B, so \x1B.
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    } else {
      out += c;
    }
  }
  return out;
}

std::string ErrorText(int err) { return std::strerror(err); }

uint64_t MonotonicMicros() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // Widened before multiplying so the product is formed in 64 bits; 2 s and 5,000,999 ns give
  // 2,005,000, the rest cut off.
  return static_cast<uint64_t>(ts.tv_sec) * 1'000'000 + static_cast<uint64_t>(ts.tv_nsec) / 1000;
}
