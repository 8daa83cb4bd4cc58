// The far end of an rfc2217: line, played by a test.
#pragma once
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/loopback_listener.h"

// The far end of an rfc2217: line, played here, so that DTR can be seen at
// the far port (a pty has no modem lines): it agrees to com port control
// and keeps what each connection sent. Never blocks.
class FarComPort {
 public:
  bool Ok() const { return listener_.fd >= 0; }
  std::string Mapping() const { return listener_.Mapping("rfc2217"); }

  // Takes a waiting connection and greets it; reads what the current one
  // sent, and notices its end.
  void Poll() {
    if (peer_ < 0) {
      peer_ = listener_.TakeConnection(true);
      if (peer_ < 0) return;
      static const char kAgree[] = {'\xFF', '\xFD', 0, '\xFF', '\xFB', 0, '\xFF', '\xFD', 3, '\xFF', '\xFB', 3,
                                    '\xFF', '\xFD', 44};  // DO/WILL BINARY and SGA, DO COM-PORT-OPTION
      if (write(peer_, kAgree, sizeof kAgree) != static_cast<ssize_t>(sizeof kAgree)) return;
      connections_.emplace_back();
    }
    char buffer[512];
    for (;;) {
      const ssize_t n = read(peer_, buffer, sizeof buffer);
      if (n > 0) {
        connections_.back().append(buffer, static_cast<size_t>(n));
        continue;
      }
      if (n == 0) {
        close(peer_);
        peer_ = -1;
      }
      return;
    }
  }
  bool Connected() const { return peer_ >= 0; }
  size_t Connections() const { return connections_.size(); }
  // What connection `i` set last with SET-CONTROL `on` or `off`: 1 on,
  // 0 off, -1 neither.
  int LastControl(size_t i, char on, char off) const {
    if (i >= connections_.size()) return -1;
    const auto command = [](char value) { return std::string("\xFF\xFA\x2C\x05") + value + "\xFF\xF0"; };
    const size_t lastOn = connections_[i].rfind(command(on)), lastOff = connections_[i].rfind(command(off));
    if (lastOn == std::string::npos && lastOff == std::string::npos) return -1;
    if (lastOff == std::string::npos) return 1;
    return lastOn != std::string::npos && lastOn > lastOff ? 1 : 0;
  }
  int LastDtr(size_t i) const { return LastControl(i, 8, 9); }
  int LastRts(size_t i) const { return LastControl(i, 11, 12); }
  int LastBreak(size_t i) const { return LastControl(i, 5, 6); }
  ~FarComPort() {
    if (peer_ >= 0) close(peer_);
  }

 private:
  LoopbackListener listener_;
  int peer_ = -1;
  std::vector<std::string> connections_;
};
