// Texts and the clock the line backends share.
#include "platform/host/line_texts.h"

#include <algorithm>
#include <cstring>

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
  if (outputs.brk) s += " break";
  return s;
}

namespace {

void AppendEscaped(std::string& out, std::string_view bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  for (char c : bytes) {
    const auto byte = static_cast<uint8_t>(c);
    out += "\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 0x0F];
  }
}

// The length of the well-formed UTF-8 sequence at the start of `text` (not
// overlong, no surrogate, at most U+10FFFF) and its code point; 0 when the
// first byte starts none.
size_t Utf8Sequence(std::string_view text, uint32_t& codePoint) {
  const auto lead = static_cast<uint8_t>(text[0]);
  size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 0 || lead > 0xF4 || text.size() < length) return 0;
  codePoint = lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    const auto next = static_cast<uint8_t>(text[i]);
    if ((next & 0xC0) != 0x80) return 0;
    codePoint = codePoint << 6 | (next & 0x3F);
  }
  static const uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (codePoint < kSmallest[length] || codePoint > 0x10FFFF ||
      (codePoint >= 0xD800 && codePoint <= 0xDFFF))
    return 0;
  return length;
}

}  // namespace

// C0 controls and DEL, C1 controls (U+0080-U+009F: CSI, OSC and the like
// to a terminal that takes them) and bytes that are no UTF-8 (a C1 control
// to a terminal in an 8-bit character set) are written as \xNN; the rest
// of UTF-8 stays as it is.
std::string EscapedForTerminal(std::string_view text) {
  std::string out;
  while (!text.empty()) {
    const auto byte = static_cast<uint8_t>(text[0]);
    size_t length = 1;
    bool control = byte < 0x20 || byte == 0x7F;
    if (byte >= 0x80) {
      uint32_t codePoint = 0;
      length = Utf8Sequence(text, codePoint);
      control = length == 0 || codePoint <= 0x9F;  // no UTF-8, or a C1 control
      length = std::max<size_t>(length, 1);
    }
    if (control) AppendEscaped(out, text.substr(0, length));
    else out.append(text.substr(0, length));
    text.remove_prefix(length);
  }
  return out;
}

std::string ErrorText(int err) { return std::strerror(err); }

namespace {

class SystemClock : public LineClock {
 public:
  uint64_t MonotonicMicros() const override {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1'000'000 + static_cast<uint64_t>(ts.tv_nsec) / 1000;
  }
  timespec RealTime() const override {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return ts;
  }
};

}  // namespace

// Never destroyed: a line may still read it while the program exits.
const LineClock& SystemLineClock() {
  static const SystemClock* const clock = new SystemClock;
  return *clock;
}
