/*
 * Plays the far end of a TCP line on 127.0.0.1. The constructor binds a socket, Listen() lets
 * callers in, and TakeConnection() hands a waiting one to the test. A failed step in the
 * constructor leaves `fd` at -1 and `port` at 0.
 */
#include "tests/support/loopback_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

LoopbackListener::LoopbackListener(uint16_t wanted, Listening listening) {
  fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(wanted);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof a;
  // With `wanted` 0 the system picks the port during bind, so getsockname must read it back into
  // `a`.
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) != 0 ||
      (listening == Listening::Now && !Listen())) {
    close(fd);
    fd = -1;
    return;
  }
  port = ntohs(a.sin_port);
}

LoopbackListener::~LoopbackListener() {
  if (fd >= 0) close(fd);
}

bool LoopbackListener::Listen() { return listen(fd, 4) == 0; }

int LoopbackListener::TakeConnection(bool nonBlocking) {
  pollfd p{fd, POLLIN, 0};
  // The zero timeout returns at once; accept4 alone would block on this socket.
  if (poll(&p, 1, 0) <= 0) return -1;
  return accept4(fd, nullptr, nullptr, SOCK_CLOEXEC | (nonBlocking ? SOCK_NONBLOCK : 0));
}

std::string LoopbackListener::Mapping(const std::string& scheme) const {
  return scheme + ":127.0.0.1:" + std::to_string(port);
}

uint16_t FreeLoopbackPort() {
  LoopbackListener bound(0, LoopbackListener::Listening::Later);
  return bound.port;
}
