// The host status row follows the line's state whenever it changes, not
// only when something wakes the program: a TCP line whose server comes back
// is shown connected as soon as it is, with nothing received.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "tests/e2e/portlux_fixture.h"

namespace {

constexpr int kStatusRow = 26;

// A TCP port on the loopback that nothing listens on until Listen().
class LoopbackServer {
 public:
  LoopbackServer() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      close(fd_);
      fd_ = -1;
      return;
    }
    port_ = ntohs(address.sin_port);
  }
  ~LoopbackServer() {
    if (fd_ >= 0) close(fd_);
  }
  bool Ok() const { return fd_ >= 0; }
  int Port() const { return port_; }
  bool Listen() { return listen(fd_, 1) == 0; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

TEST_F(PortluxE2e, StatusRowShowsALineConnectedAsSoonAsItIs) {
  LoopbackServer server;
  ASSERT_TRUE(server.Ok());
  RunOptions options;
  options.com1 = "tcp:127.0.0.1:" + std::to_string(server.Port());
  ASSERT_TRUE(StartToMainScreen(options));
  auto rowHas = [&](const std::string& text) {
    return term_.WaitFor(
        [&] { return term_.ScreenText(kStatusRow).find(text) != std::string::npos; },
        "\"" + text + "\" on the status row");
  };
  ASSERT_TRUE(rowHas(" not connected: Connection refused"));

  // The next try connects; nothing is ever sent, so nothing but the
  // change of state can bring the row up to date.
  ASSERT_TRUE(server.Listen());
  EXPECT_TRUE(rowHas(" 1200 8N1 DTR connected"));
}

}  // namespace
