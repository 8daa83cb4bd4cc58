// The raw TCP backend against a listening socket on 127.0.0.1.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/host/line_backends.h"
#include "platform/host/line_factory.h"
#include "tests/host/line_test_support.h"

namespace {

using line_test::ReadFd;
using line_test::ReadLine;
using line_test::ServeUntil;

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
  std::string Mapping() const { return "tcp:127.0.0.1:" + std::to_string(port); }
};

bool Connected(const LineBackend& line) { return line.Status().ends_with(" connected"); }

TEST(TcpLine, CarriesBytesBothWaysAndNoticesTheOtherSideClosing) {
  Listener server;
  ASSERT_GE(server.fd, 0);
  auto line = CreateLineBackend(1, server.Mapping().c_str());
  EXPECT_FALSE(line->TimedByHardware());
  EXPECT_EQ(line->Status(), "COM2 " + server.Mapping() + " closed");

  line->ApplySettings({9600, 8, 'N', 1});
  line->SetModemOutputs({true, false});
  line->Acquire();
  int peer = server.Accept(*line);
  ASSERT_GE(peer, 0);
  ASSERT_TRUE(ServeUntil(*line, [&] { return Connected(*line); }));
  EXPECT_EQ(line->Status(), "COM2 " + server.Mapping() + " 9600 8N1 DTR connected");
  EXPECT_EQ(line->Problem(), "");

  EXPECT_EQ(line->Write(reinterpret_cast<const uint8_t*>("ping"), 4), 4u);
  EXPECT_EQ(ReadFd(peer, 4), "ping");
  ASSERT_EQ(write(peer, "pong", 4), 4);
  EXPECT_EQ(ReadLine(*line, 4), "pong");

  ASSERT_EQ(write(peer, "last", 4), 4);
  close(peer);
  EXPECT_EQ(ReadLine(*line, 4), "last") << "what came before the close is still read";
  ASSERT_TRUE(ServeUntil(*line, [&] { return !Connected(*line); }));
  EXPECT_EQ(line->Problem(), server.Mapping() + ": connection closed by the other side");
  EXPECT_LE(line->NextTimerMicros(), kLineRetryMicros);
  EXPECT_GT(line->NextTimerMicros(), 0u);
}

TEST(TcpLine, ARefusedConnectionIsTriedAgainOnATimer) {
  uint16_t port;
  {
    Listener gone;
    ASSERT_GE(gone.fd, 0);
    port = gone.port;
  }  // nobody listens there now
  LineMapping m = ParseLineMapping(0, ("tcp:127.0.0.1:" + std::to_string(port)).c_str());
  auto line = CreateTcpLine(m, 50'000);
  line->Acquire();
  ASSERT_TRUE(ServeUntil(*line, [&] { return !line->Problem().empty(); }));
  EXPECT_EQ(line->Problem(), m.text + ": Connection refused");
  EXPECT_EQ(line->Status(), "COM1 " + m.text + " not connected: Connection refused");
  EXPECT_LE(line->NextTimerMicros(), 50'000u);
  uint8_t byte = 'x';
  EXPECT_EQ(line->Write(&byte, 1), 1u) << "nothing connected takes what is sent";

  Listener server(port);
  ASSERT_GE(server.fd, 0);
  int peer = server.Accept(*line);
  ASSERT_GE(peer, 0);
  ASSERT_TRUE(ServeUntil(*line, [&] { return Connected(*line); }));
  EXPECT_EQ(line->Problem(), "");
  close(peer);

  line->Release();
  EXPECT_EQ(line->NextTimerMicros(), UINT64_MAX);
  std::vector<pollfd> fds;
  line->AddPollFds(fds, true, true);
  EXPECT_TRUE(fds.empty());
}

}  // namespace
