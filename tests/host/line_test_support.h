// Bounded waits for the serial line backend tests, and the shared test
// support they use (listeners, pseudo-terminals, scratch folders).
#pragma once
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/pc/line_backend.h"
#include "tests/support/loopback_listener.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/scratch_folder.h"

namespace line_test {

using Clock = std::chrono::steady_clock;

// Waits on the line's own fds and timers and services it, as the event loop
// does, until `done()` or `maxMs` have passed.
template <class Done>
bool ServeUntil(LineBackend& line, Done done, int maxMs = 500) {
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

// Reads from the line until `count` bytes came or `maxMs` passed.
inline std::string ReadLine(LineBackend& line, size_t count, int maxMs = 500) {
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
inline std::string ReadFd(int fd, size_t count, int maxMs = 500) {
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
