// The stream connection to a local socket's path: no name to look up, the
// address made at once; bytes both ways, a loss noticed and the same
// address tried again when the retry time has passed.
#include "platform/host/stream_connection.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/host/line_test_support.h"

namespace {

using line_test::kEventWaitMs;
using line_test::TestLineClock;

// In microseconds, so one second on the test clock; no test waits that long in real time.
constexpr uint64_t kRetry = 1'000'000;

class StreamConnectionTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.Ok());
    path_ = folder_ / "serial.sock";
    listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener_, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Strictly less: the zeroed address then keeps at least one 0 byte after the path to end it.
    ASSERT_LT(path_.size(), sizeof address.sun_path);
    std::copy(path_.begin(), path_.end(), address.sun_path);
    ASSERT_EQ(bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The backlog lets a connect complete before Accept() is called, which these tests need as
    // both ends run on one thread.
    ASSERT_EQ(listen(listener_, 4), 0);
  }
  // Runs even when an assertion ends SetUp early, hence the checks for descriptors still at -1.
  void TearDown() override {
    if (peer_ >= 0) close(peer_);
    if (listener_ >= 0) close(listener_);
  }

  // Services the connection, as the event loop does, until `done()`; the
  // test clock stands still meanwhile.
  template <class Done>
  bool ServeUntil(StreamConnection& connection, Done done) {
    // Real time, because the test clock moves only when a test advances it and could not end this
    // loop.
    const auto deadline = line_test::Clock::now() + std::chrono::milliseconds(kEventWaitMs);
    while (!done()) {
      if (line_test::Clock::now() >= deadline) return false;
      std::vector<pollfd> fds;
      connection.AddPollFds(fds, POLLIN);
      // The 10 ms limit brings the loop back to `done()` and the deadline even when no event
      // comes.
      poll(fds.data(), fds.size(), 10);
      connection.Service();
    }
    return true;
  }
  // Blocks until a client is waiting, so call it only once the connection has been made. An
  // earlier peer is closed first.
  void Accept() {
    if (peer_ >= 0) close(peer_);
    peer_ = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
  }

  ScratchFolder folder_;
  std::string path_;
  int listener_ = -1;
  int peer_ = -1;
  TestLineClock clock_;
};

TEST_F(StreamConnectionTest, ASocketPathIsConnectedWithoutALookupAndCarriesBytesBothWays) {
  StreamConnection connection({.socketPath = path_}, kRetry, {}, clock_);
  connection.Open();
  EXPECT_TRUE(connection.Connected()) << connection.StateText() << " (a local connect completes at once)";
  Accept();
  ASSERT_GE(peer_, 0);
  // The 00h and FFh show that bytes pass unchanged: a zero does not end the data, and FFh is not
  // doubled as Telnet would.
  const uint8_t hello[] = {'h', 'i', 0x00, 0xFF};
  EXPECT_EQ(connection.Send(hello, sizeof hello), sizeof hello);
  uint8_t got[16];
  EXPECT_EQ(read(peer_, got, sizeof got), 4);
  EXPECT_EQ(std::vector<uint8_t>(got, got + 4), std::vector<uint8_t>(hello, hello + 4));
  ASSERT_EQ(write(peer_, "ok", 2), 2);
  size_t n = 0;
  const auto deadline = line_test::Clock::now() + std::chrono::milliseconds(kEventWaitMs);
  while (n < 2 && line_test::Clock::now() < deadline) n += connection.Receive(got + n, sizeof got - n);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(got), n), "ok");
}

TEST_F(StreamConnectionTest, ALostConnectionIsMadeAgainToTheSamePathAfterTheRetryTime) {
  StreamConnection connection({.socketPath = path_}, kRetry, {}, clock_);
  connection.Open();
  ASSERT_TRUE(connection.Connected());
  Accept();
  close(peer_);  // the far side goes away
  // Keeps TearDown from closing the same descriptor number twice.
  peer_ = -1;
  // Time stands still in here, so no retry falls due before the loss is seen and the whole kRetry
  // is left below.
  ASSERT_TRUE(ServeUntil(connection, [&] { return !connection.Connected(); }));
  EXPECT_EQ(connection.Reason(), "connection closed by the other side");
  EXPECT_EQ(connection.NextTimerMicros(), kRetry);
  // Stops at 999,999 us, one short of the retry; the next step reaches it exactly.
  clock_.Advance(kRetry - 1);
  connection.Service();
  EXPECT_FALSE(connection.Connected()) << "not 1 us early";
  clock_.Advance(1);
  connection.Service();
  EXPECT_TRUE(connection.Connected()) << connection.StateText();
  EXPECT_EQ(connection.Connections(), 2u);
}

TEST_F(StreamConnectionTest, AMissingSocketIsTriedAgainOnTheRetryTimer) {
  // The folder exists but holds no such socket, so the connect fails inside Open() and the retry
  // timer is already set when it returns.
  StreamConnection connection({.socketPath = folder_ / "nobody.sock"}, kRetry, {}, clock_);
  connection.Open();
  EXPECT_FALSE(connection.Connected());
  EXPECT_EQ(connection.StateText(), "not connected: No such file or directory");
  EXPECT_EQ(connection.NextTimerMicros(), kRetry);
}

}  // namespace
