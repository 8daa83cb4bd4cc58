// The line backends behind CreateLineBackend and the small things they
// share: the status text and a slow retry timer.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/host/line_factory.h"
#include "platform/host/name_lookup.h"
#include "platform/pc/line_backend.h"

// How long a line waits before trying again where no event will tell it
// that trying makes sense (a device in use, a refused TCP connection).
constexpr uint64_t kLineRetryMicros = 2'000'000;
// How old a pty slave must be before it is taken as a line: time enough
// for a new terminal tab's shell to make it its controlling terminal.
constexpr uint64_t kPtySettleMicros = 1'000'000;

std::unique_ptr<LineBackend> CreateTtyLine(const LineMapping& mapping,
                                           uint64_t retryMicros = kLineRetryMicros,
                                           uint64_t settleMicros = kPtySettleMicros);
std::unique_ptr<LineBackend> CreatePtyLine(const LineMapping& mapping);
// `resolver` empty: getaddrinfo (through the test nameserver when set).
std::unique_ptr<LineBackend> CreateTcpLine(const LineMapping& mapping,
                                           uint64_t retryMicros = kLineRetryMicros,
                                           NameResolver resolver = {});
// How long an rfc2217: line waits for the server to answer its offer of
// com port control before it takes the line as plain Telnet.
constexpr uint64_t kComPortAnswerMicros = 3'000'000;
std::unique_ptr<LineBackend> CreateRfc2217Line(const LineMapping& mapping,
                                               uint64_t retryMicros = kLineRetryMicros,
                                               uint64_t answerMicros = kComPortAnswerMicros,
                                               NameResolver resolver = {});
std::unique_ptr<LineBackend> CreateLoopbackLine(const LineMapping& mapping);
// `problem` empty: the user asked for no line.
std::unique_ptr<LineBackend> CreateNoneLine(const LineMapping& mapping);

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
