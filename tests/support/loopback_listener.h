// A TCP port of 127.0.0.1 for a line to connect to, played by the test:
// bound at once (to a free port unless one is asked for) and listening at
// once, or from Listen() on, so that a line can first find nobody there.
#pragma once
#include <cstdint>
#include <string>

class LoopbackListener {
 public:
  enum class Listening { Now, Later };

  explicit LoopbackListener(uint16_t wanted = 0, Listening listening = Listening::Now);
  ~LoopbackListener();
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  bool Ok() const { return fd >= 0; }
  bool Listen();
  // A connection that waits, taken without waiting (non-blocking when
  // asked); -1 when there is none.
  int TakeConnection(bool nonBlocking = false);
  // The line mapping that reaches it: "tcp:127.0.0.1:PORT".
  std::string Mapping(const std::string& scheme = "tcp") const;

  int fd = -1;
  uint16_t port = 0;
};

// A port of 127.0.0.1 that nothing uses at the moment; 0 when none was found.
uint16_t FreeLoopbackPort();
