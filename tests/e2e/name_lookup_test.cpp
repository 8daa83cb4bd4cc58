// COM1 on tcp:HOST:PORT while the name server does not answer: the screen,
// keys and Esc stay live during the lookup and during each retry.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "tests/e2e/portlux_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds kAnswered{100};

// A UDP socket on 127.0.0.1 that takes DNS queries and never answers.
class SilentNameServer {
 public:
  SilentNameServer() {
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      return;
    address_ = "127.0.0.1:" + std::to_string(ntohs(a.sin_port));
  }
  ~SilentNameServer() {
    if (fd_ >= 0) close(fd_);
  }
  const std::string& Address() const { return address_; }

  // Swallows the queries that came; the time the latest one came.
  Clock::time_point Swallow() {
    char query[512];
    while (recv(fd_, query, sizeof query, MSG_DONTWAIT) > 0) last_ = Clock::now();
    return last_;
  }

 private:
  int fd_ = -1;
  std::string address_;
  Clock::time_point last_{};
};

class NameLookupE2e : public PortluxE2e {
 protected:
  testing::AssertionResult StartWithSilentNameServer() {
    if (dns_.Address().empty()) return testing::AssertionFailure() << "no UDP socket";
    const std::vector<std::string> env = {
        "TERM=xterm-256color", "LANG=C.UTF-8", "PATH=/usr/bin:/bin", "HOME=" + dir_,
        "PORTLUX_COM1=tcp:serial.portlux-test.invalid:2217", "PORTLUX_COM2=none",
        "PORTLUX_LINE_TIMING=off", "PORTLUX_TEST_NAMESERVER=" + dns_.Address(),
        // A lookup fails after a second, so that the test sees a retry too.
        "RES_OPTIONS=timeout:1 attempts:1"};
    return term_.Start(PORTLUX_BINARY, env, dir_, 80, 26);
  }

  // Types a key and returns how long the Out count took to show it.
  milliseconds KeyAnswered(int outCount) {
    char count[8];
    std::snprintf(count, sizeof count, "%5d", outCount);
    const auto typed = Clock::now();
    term_.Type("k");
    EXPECT_TRUE(WaitForCount(kOutColumn, count));
    return std::chrono::duration_cast<milliseconds>(Clock::now() - typed);
  }

  SilentNameServer dns_;
};

TEST_F(NameLookupE2e, KeysAndEscAreAnsweredWhileTheNameServerDoesNotAnswer) {
  ASSERT_TRUE(StartWithSilentNameServer());
  ASSERT_TRUE(PassStartupDialog());
  Clock::time_point firstQuery{};
  ASSERT_TRUE(term_.WaitFor([&] { return (firstQuery = dns_.Swallow()) != Clock::time_point{}; },
                            "a query at the name server"));
  // The query leaves from the lookup's thread, the row from the program's
  // next drawing: on a loaded machine the query may be first. The row must
  // show the lookup within the second it lasts.
  EXPECT_TRUE(term_.WaitFor(
      [&] { return term_.ScreenText(26).find("looking up serial.portlux-test.invalid") != std::string::npos; },
      "the lookup on the status row", milliseconds(900)))
      << term_.ScreenText(26);

  int out = 0;
  for (int i = 0; i < 3; ++i) EXPECT_LT(KeyAnswered(++out), kAnswered) << "key " << out << " during the lookup";

  // The lookup fails after a second and is tried again: keys stay live then
  // too. A retry's queries come well after the first lookup's.
  ASSERT_TRUE(term_.WaitFor([&] { return dns_.Swallow() - firstQuery > milliseconds(1500); },
                            "the retry's query at the name server"));
  EXPECT_TRUE(term_.ScreenText(26).find("not connected:") != std::string::npos) << term_.ScreenText(26);
  for (int i = 0; i < 3; ++i) EXPECT_LT(KeyAnswered(++out), kAnswered) << "key " << out << " during a retry";

  const auto escTyped = Clock::now();
  term_.Type("\x1b");
  ExitStatus status;
  ASSERT_TRUE(term_.WaitForExit(&status));
  EXPECT_LT(Clock::now() - escTyped, kAnswered) << "Esc during a lookup";
  EXPECT_TRUE(status.exited && status.code == 0) << testing::PrintToString(status);
}

}  // namespace
