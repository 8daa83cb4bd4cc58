// What the line backends and the command line share: the texts of ports,
// line states, errors and user-given names, and the monotonic clock with a
// retry timer on it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/pc/line_backend.h"

// "COM1", "COM2".
std::string PortName(int index);
// "8N1", "7E2", "5M1".
std::string FormatCharacterFormat(const LineSettings& settings);
// "115200 8N1" and the raised modem outputs: "115200 8N1 DTR RTS".
std::string FormatLineState(uint32_t speed, const LineSettings& settings,
                            const ModemOutputs& outputs);
// `text` with its control bytes (00h-1Fh, 7Fh, C1 controls and bytes that
// are no UTF-8) written as \xNN, so that a name from the user never acts on
// the terminal it is printed to.
std::string EscapedForTerminal(std::string_view text);
// strerror as a std::string.
std::string ErrorText(int err);

uint64_t MonotonicMicros();

// A deadline on the monotonic clock; unarmed it never comes.
class RetryTimer {
 public:
  void Arm(uint64_t inMicros) { deadline_ = MonotonicMicros() + inMicros; }
  void Clear() { deadline_ = UINT64_MAX; }
  bool Armed() const { return deadline_ != UINT64_MAX; }
  bool Due() const { return Armed() && MonotonicMicros() >= deadline_; }
  // For LineBackend::NextTimerMicros.
  uint64_t MicrosLeft() const {
    if (!Armed()) return UINT64_MAX;
    uint64_t now = MonotonicMicros();
    return now >= deadline_ ? 0 : deadline_ - now;
  }

 private:
  uint64_t deadline_ = UINT64_MAX;
};
