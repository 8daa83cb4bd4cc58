// The serial line backend tests' clock and their bounded waits, and the
// shared test support they use (listeners, pseudo-terminals, scratch
// folders).
//
// The backends' timers (retries, back-off, the settle and quiet times)
// run on a TestLineClock, which moves only when the test moves it, so
// what they wait is exact however loaded the machine is. What the kernel
// or a helper thread does (a connect, a lookup, a file event) is still
// waited for in real time, with limits far beyond what it takes.
#pragma once
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/line_texts.h"
#include "platform/pc/line_backend.h"
#include "tests/support/loopback_listener.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/scratch_folder.h"

namespace line_test {

using Clock = std::chrono::steady_clock;

// How long a wait for the kernel or a thread may take before it counts as
// never: a limit for a failing test, never reached by a passing one.
constexpr int kEventWaitMs = 5000;

// A line clock whose monotonic time moves only by Advance. Its real time
// is the system's moved on by as much: a file (a pty) is as old as it is,
// and older by each move of the clock.
class TestLineClock : public LineClock {
 public:
  uint64_t MonotonicMicros() const override { return now_; }
  timespec RealTime() const override {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    const uint64_t nanos = static_cast<uint64_t>(t.tv_nsec) + now_ % 1'000'000 * 1000;
    t.tv_sec += static_cast<time_t>(now_ / 1'000'000 + nanos / 1'000'000'000);
    t.tv_nsec = static_cast<long>(nanos % 1'000'000'000);
    return t;
  }
  void Advance(uint64_t micros) { now_ += micros; }

 private:
  uint64_t now_ = 0;
};

// Waits on the line's own fds and services it, as the event loop does,
// until `done()` or `maxMs` have passed. A test clock stands still meanwhile.
template <class Done>
bool ServeUntil(LineBackend& line, Done done, int maxMs = kEventWaitMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(maxMs);
  while (!done()) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    std::vector<pollfd> fds;
    line.AddPollFds(fds, true, false);
    uint64_t timerMs = line.NextTimerMicros() / 1000 + 1;
    int64_t wait = std::min<int64_t>({left.count(), 20, static_cast<int64_t>(std::min<uint64_t>(timerMs, 20))});
    poll(fds.data(), fds.size(), static_cast<int>(wait));
    line.Service();
  }
  return true;
}

// The event loop on a test clock, for a line whose fd events are in as
// soon as the test has caused them (inotify, a pty's hang-up): when none
// of its fds is ready the loop would sleep until the line's timer, so the
// clock jumps there; with no timer either nothing more will happen, and the
// clock jumps to the end. Until `done()` or `clockMicros` of the clock's
// time have passed.
template <class Done>
bool ServeOnClock(LineBackend& line, TestLineClock& clock, Done done, uint64_t clockMicros) {
  const uint64_t end = clock.MonotonicMicros() + clockMicros;
  const auto deadline = Clock::now() + std::chrono::milliseconds(kEventWaitMs);
  while (!done()) {
    if (clock.MonotonicMicros() >= end || Clock::now() >= deadline) return false;
    std::vector<pollfd> fds;
    line.AddPollFds(fds, true, false);
    if (poll(fds.data(), fds.size(), 0) <= 0) {
      const uint64_t left = end - clock.MonotonicMicros();
      clock.Advance(std::min(line.NextTimerMicros(), left));
    }
    line.Service();
  }
  return true;
}

// Reads from the line until `count` bytes came or `maxMs` passed.
inline std::string ReadLine(LineBackend& line, size_t count, int maxMs = kEventWaitMs) {
  std::string got;
  ServeUntil(
      line,
      [&] {
        uint8_t buffer[256];
        size_t n = line.Read(buffer, sizeof buffer);
        got.append(reinterpret_cast<char*>(buffer), n);
        return got.size() >= count;
      },
      maxMs);
  return got;
}

// Reads from a non-blocking or blocking fd until `count` bytes came or
// `maxMs` passed.
inline std::string ReadFd(int fd, size_t count, int maxMs = kEventWaitMs) {
  std::string got;
  const auto deadline = Clock::now() + std::chrono::milliseconds(maxMs);
  while (got.size() < count && Clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 20) <= 0 || !(p.revents & POLLIN)) continue;
    char buffer[256];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<size_t>(n));
  }
  return got;
}

// The line's connection to `server`, once the line has made it (bounded
// wait); -1 when it did not come.
inline int Accept(LoopbackListener& server, LineBackend& line) {
  int peer = -1;
  ServeUntil(line, [&] {
    peer = server.TakeConnection();
    return peer >= 0;
  });
  return peer;
}

}  // namespace line_test
