// Bounded waits for the serial line backend tests.
#pragma once
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/pc/line_backend.h"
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

// A listening socket on an ephemeral port of 127.0.0.1.
struct Listener {
  int fd = -1;
  uint16_t port = 0;

  explicit Listener(uint16_t wanted = 0) {
    fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(wanted);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 4) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
      close(fd);
      fd = -1;
      return;
    }
    port = ntohs(a.sin_port);
  }
  ~Listener() {
    if (fd >= 0) close(fd);
  }
  // The line's connection, once the line has made it (bounded wait).
  int Accept(LineBackend& line) {
    int peer = -1;
    ServeUntil(line, [&] {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 0) > 0) peer = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
      return peer >= 0;
    });
    return peer;
  }
  std::string Mapping(const std::string& scheme = "tcp") const {
    return scheme + ":127.0.0.1:" + std::to_string(port);
  }
};

// A pseudo-terminal whose slave plays the serial device (or a terminal tab);
// the test is the far side on its master.
struct Pty {
  int master = -1;
  int slave = -1;
  std::string path;

  Pty() {
    char name[128];
    if (openpty(&master, &slave, name, nullptr, nullptr) == 0) path = name;
    fcntl(master, F_SETFL, O_NONBLOCK);
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);
  }
  ~Pty() { Close(); }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;
  void Close() {
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
    master = slave = -1;
  }
  termios Termios() const {
    termios t{};
    tcgetattr(master, &t);  // a master reports its slave's settings
    return t;
  }
};

// A child in a session of its own whose controlling terminal is the tty at
// `path`, as a shell in a new terminal tab has it. Killed at the end.
class SessionOnTerminal {
 public:
  explicit SessionOnTerminal(const std::string& path) {
    int ready[2];
    if (pipe(ready) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      setsid();
      // Without O_NOCTTY a session leader's first tty becomes its terminal.
      int fd = open(path.c_str(), O_RDWR);
      char ok = fd >= 0 && ioctl(fd, TIOCSCTTY, 0) == 0 ? 1 : 0;
      if (write(ready[1], &ok, 1) != 1) _exit(1);
      for (;;) pause();
    }
    close(ready[1]);
    char ok = 0;
    holds_ = pid_ > 0 && read(ready[0], &ok, 1) == 1 && ok == 1;
    close(ready[0]);
  }
  ~SessionOnTerminal() { End(); }
  SessionOnTerminal(const SessionOnTerminal&) = delete;
  SessionOnTerminal& operator=(const SessionOnTerminal&) = delete;

  // The child runs and has the tty as its controlling terminal.
  bool Holds() const { return holds_; }
  pid_t Session() const { return pid_; }
  void End() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    holds_ = false;
  }

 private:
  pid_t pid_ = -1;
  bool holds_ = false;
};

}  // namespace line_test
