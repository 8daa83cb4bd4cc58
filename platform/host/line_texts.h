// What the line backends and the command line share: the texts of ports,
// line states, errors and user-given names, and the clock the backends
// time their retries by, with a retry timer on it.
#pragma once
#include <time.h>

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

// The clock a line backend reads, given to it at creation: the system's
// in the program, one that moves only when told in the tests of retries
// and back-offs. Monotonic time for timers; real time only to age a file
// by its timestamps, which the kernel writes in real time.
class LineClock {
 public:
  virtual ~LineClock() = default;
  virtual uint64_t MonotonicMicros() const = 0;
  virtual timespec RealTime() const = 0;
};
// CLOCK_MONOTONIC and CLOCK_REALTIME.
const LineClock& SystemLineClock();

// A deadline on a line clock; unarmed it never comes.
class RetryTimer {
 public:
  explicit RetryTimer(const LineClock& clock) : clock_(&clock) {}
  void Arm(uint64_t inMicros) { deadline_ = clock_->MonotonicMicros() + inMicros; }
  void Clear() { deadline_ = UINT64_MAX; }
  bool Armed() const { return deadline_ != UINT64_MAX; }
  bool Due() const { return Armed() && clock_->MonotonicMicros() >= deadline_; }
  // For LineBackend::NextTimerMicros.
  uint64_t MicrosLeft() const {
    if (!Armed()) return UINT64_MAX;
    uint64_t now = clock_->MonotonicMicros();
    return now >= deadline_ ? 0 : deadline_ - now;
  }

 private:
  const LineClock* clock_;
  uint64_t deadline_ = UINT64_MAX;
};
