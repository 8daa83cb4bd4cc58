// The line backends behind CreateLineBackend: a factory each, and the
// times they wait. What they share beyond that (texts, the clock) is in
// line_texts.h. The backends that wait on timers take the clock they read
// (the system's unless a test gives its own); it must outlive them.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/host/line_factory.h"
#include "platform/host/line_texts.h"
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
                                           uint64_t settleMicros = kPtySettleMicros,
                                           const LineClock& clock = SystemLineClock());
std::unique_ptr<LineBackend> CreatePtyLine(const LineMapping& mapping);
// `resolver` empty: getaddrinfo (through the test nameserver when set).
std::unique_ptr<LineBackend> CreateTcpLine(const LineMapping& mapping,
                                           uint64_t retryMicros = kLineRetryMicros,
                                           NameResolver resolver = {},
                                           const LineClock& clock = SystemLineClock());
// How long an rfc2217: line waits for the server to answer its offer of
// com port control before it takes the line as plain Telnet.
constexpr uint64_t kComPortAnswerMicros = 3'000'000;
std::unique_ptr<LineBackend> CreateRfc2217Line(const LineMapping& mapping,
                                               uint64_t retryMicros = kLineRetryMicros,
                                               uint64_t answerMicros = kComPortAnswerMicros,
                                               NameResolver resolver = {},
                                               const LineClock& clock = SystemLineClock());
std::unique_ptr<LineBackend> CreateLoopbackLine(const LineMapping& mapping);
// `problem` empty: the user asked for no line.
std::unique_ptr<LineBackend> CreateNoneLine(const LineMapping& mapping);
