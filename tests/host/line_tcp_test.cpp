// The raw TCP backend against a listening socket on 127.0.0.1, its retries
// and back-off on a test clock.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/host/line_backends.h"
#include "platform/host/line_factory.h"
#include "platform/host/name_lookup.h"
#include "tests/host/line_test_support.h"

namespace {

using line_test::Accept;
using line_test::ReadFd;
using line_test::ReadLine;
using line_test::ServeUntil;
using line_test::TestLineClock;

// Runs the raw TCP line through its LineBackend interface against real loopback sockets. A test
// parses a mapping, builds the line with a retry time, a resolver and a test clock, and calls
// Acquire; from then on the line moves forward only as ServeUntil, Accept or ReadLine polls its
// fds and calls Service. Sockets and lookup threads run in real time, while retries fall due only
// when the clock is advanced, so remaining times can be compared exactly. Connected matches the
// end of the status text, which a failed line ends with its reason instead.
bool Connected(const LineBackend& line) { return line.Status().ends_with(" connected"); }

TEST(TcpLine, CarriesBytesBothWaysAndNoticesTheOtherSideClosing) {
  LoopbackListener server;
  ASSERT_GE(server.fd, 0);
  TestLineClock clock;
  // The port index counts from zero, so 1 shows as COM2 in the status.
  auto line = CreateTcpLine(ParseLineMapping(1, server.Mapping().c_str()), kLineRetryMicros, {}, clock);
  EXPECT_FALSE(line->TimedByHardware());
  EXPECT_EQ(line->Status(), "COM2 " + server.Mapping() + " closed");

  line->ApplySettings({9600, 8, 'N', 1});
  line->SetModemOutputs({true, false});
  line->Acquire();
  int peer = Accept(server, *line);
  ASSERT_GE(peer, 0);
  // The kernel can hand the server its connection before the line has seen its own connect finish,
  // so the line is serviced further until its status says so.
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
  // The clock has not moved since the close was noticed, so the whole retry time is still left.
  EXPECT_EQ(line->NextTimerMicros(), kLineRetryMicros) << "tried again after the retry time";
}

TEST(TcpLine, ARefusedConnectionIsTriedAgainOnATimer) {
  // Taking a port from a real listener and then dropping it gives a number that was free a moment
  // ago, so the connect is refused at once instead of timing out.
  uint16_t port;
  {
    LoopbackListener gone;
    ASSERT_GE(gone.fd, 0);
    port = gone.port;
  }  // nobody listens there now
  LineMapping m = ParseLineMapping(0, ("tcp:127.0.0.1:" + std::to_string(port)).c_str());
  TestLineClock clock;
  auto line = CreateTcpLine(m, 50'000, {}, clock);
  line->Acquire();
  ASSERT_TRUE(ServeUntil(*line, [&] { return !line->Problem().empty(); }));
  EXPECT_EQ(line->Problem(), m.text + ": Connection refused");
  EXPECT_EQ(line->Status(), "COM1 " + m.text + " not connected: Connection refused");
  EXPECT_EQ(line->NextTimerMicros(), 50'000u);
  uint8_t byte = 'x';
  EXPECT_EQ(line->Write(&byte, 1), 1u) << "nothing connected takes what is sent";

  // The listener must be up before the clock moves: a retry refused again would wait on a clock
  // that nobody advances, and Accept would run into its limit.
  LoopbackListener server(port);
  ASSERT_GE(server.fd, 0);
  clock.Advance(50'000);
  int peer = Accept(server, *line);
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

// A resolver that answers only when the test lets it (or after `limit`):
// a DNS server that does not answer. It outlives the test if it must (the
// line may give up a lookup that is still running).
struct HeldResolver {
  struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    // Atomic because the test reads the counts without taking the mutex.
    std::atomic<int> calls{0};
    std::atomic<int> answered{0};
  };
  std::shared_ptr<Gate> gate = std::make_shared<Gate>();

  // The limit keeps a line that waits for its lookup from hanging the test: after 3 s the wait
  // ends, answered becomes 1, and the checks for 0 fail.
  NameResolver Resolver(std::chrono::milliseconds limit = std::chrono::milliseconds(3000)) const {
    // The lambda holds its own reference to the gate, so a lookup thread can still use it after
    // the HeldResolver is gone.
    return [g = gate, limit](const char*, const char* service, const addrinfo* hints, addrinfo** result) {
      ++g->calls;
      std::unique_lock<std::mutex> lock(g->mutex);
      // The predicate also covers an Answer that came before this wait began: open stays true, and
      // the wait returns at once.
      g->opened.wait_for(lock, limit, [&] { return g->open; });
      ++g->answered;
      // The host name asked for is ignored, so a made-up name leads to the loopback listener on
      // the port given as service.
      return getaddrinfo("127.0.0.1", service, hints, result);
    };
  }
  void Answer() const {
    // Setting open under the mutex keeps a waiter from testing the flag and then missing the
    // notification.
    std::lock_guard<std::mutex> lock(gate->mutex);
    gate->open = true;
    gate->opened.notify_all();
  }
};

bool Readable(const std::vector<pollfd>& fds) {
  // poll writes revents into its array, so it works on a copy and the caller's list stays as it
  // was.
  std::vector<pollfd> copy = fds;
  return poll(copy.data(), copy.size(), 0) > 0;
}

TEST(TcpLine, ANameServerThatDoesNotAnswerBlocksNothing) {
  LoopbackListener server;
  ASSERT_GE(server.fd, 0);
  HeldResolver dns;
  LineMapping m = ParseLineMapping(0, ("tcp:serial.example:" + std::to_string(server.port)).c_str());
  TestLineClock clock;
  auto line = CreateTcpLine(m, 50'000, dns.Resolver(), clock);

  line->Acquire();
  EXPECT_EQ(dns.gate->answered, 0) << "Acquire waited for the name lookup";
  EXPECT_EQ(line->Status(), "COM1 " + m.text + " looking up serial.example");
  // The loop sleeps on the lookup's fd alone: no timer, no wake-up.
  EXPECT_EQ(line->NextTimerMicros(), UINT64_MAX);
  std::vector<pollfd> fds;
  line->AddPollFds(fds, true, true);
  ASSERT_EQ(fds.size(), 1u);
  EXPECT_FALSE(Readable(fds));
  // Servicing the line while the lookup is still held must return too, without an answer.
  line->Service();
  uint8_t byte = 'x';
  EXPECT_EQ(line->Write(&byte, 1), 1u) << "nothing connected yet takes what is sent";

  dns.Answer();
  int peer = Accept(server, *line);
  ASSERT_GE(peer, 0);
  ASSERT_TRUE(ServeUntil(*line, [&] { return Connected(*line); }));
  close(peer);
}

TEST(TcpLine, ALookupStillRunningIsGivenUpWhenThePortCloses) {
  HeldResolver dns;
  LineMapping m = ParseLineMapping(1, "tcp:serial.example:2000");
  TestLineClock clock;
  auto line = CreateTcpLine(m, 50'000, dns.Resolver(), clock);
  line->Acquire();
  line->Release();
  EXPECT_EQ(dns.gate->answered, 0) << "Release waited for the name lookup";
  EXPECT_EQ(line->Status(), "COM2 " + m.text + " closed");
  std::vector<pollfd> fds;
  line->AddPollFds(fds, true, true);
  EXPECT_TRUE(fds.empty());
  // The line is destroyed before the answer is let through, so the lookup finishes with no line
  // left to take it.
  line.reset();  // the lookup ends on its own and frees its result
  dns.Answer();
  const auto deadline = line_test::Clock::now() + std::chrono::milliseconds(line_test::kEventWaitMs);
  // There is no line left to service, so the test polls the counter itself, up to the usual limit.
  while (dns.gate->answered == 0 && line_test::Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(dns.gate->answered, 1);
}

// Each failed lookup waits twice as long as the one before it, and not a
// microsecond less.
TEST(TcpLine, FailedLookupsBackOff) {
  std::atomic<int> calls{0};
  NameResolver failing = [&calls](const char*, const char*, const addrinfo*, addrinfo**) {
    ++calls;
    return EAI_AGAIN;
  };
  LineMapping m = ParseLineMapping(0, "tcp:serial.example:2000");
  constexpr uint64_t kRetry = 50'000;
  TestLineClock clock;
  auto line = CreateTcpLine(m, kRetry, failing, clock);
  // The lookup on its thread has failed and the line has taken the answer
  // in: it waits on its timer alone.
  auto failed = [&](int failure) { return calls == failure && line->NextTimerMicros() != UINT64_MAX; };
  line->Acquire();
  for (int failure = 1; failure <= 4; ++failure) {
    SCOPED_TRACE(failure);
    ASSERT_TRUE(ServeUntil(*line, [&] { return failed(failure); }));
    // Doubles per failure: 50,000, 100,000, 200,000, then 400,000 microseconds.
    const uint64_t interval = kRetry << (failure - 1);
    EXPECT_EQ(line->NextTimerMicros(), interval);
    EXPECT_EQ(line->Problem(), m.text + ": " + gai_strerror(EAI_AGAIN));
    // One microsecond short of the interval, Service must leave the timer alone; the last step
    // below makes it due, and the next round's ServeUntil starts the next lookup.
    clock.Advance(interval - 1);
    line->Service();
    EXPECT_EQ(line->NextTimerMicros(), 1u) << "looked up again before its time";
    clock.Advance(1);
  }
  // A port opened again starts from the short interval.
  line->Release();
  // This makes the fifth lookup. Without a reset on reopening, its failure would wait 800,000
  // microseconds instead of 50,000.
  line->Acquire();
  ASSERT_TRUE(ServeUntil(*line, [&] { return failed(5); }));
  EXPECT_EQ(line->NextTimerMicros(), kRetry);
}

TEST(NameLookup, ATestNameserverIsAnIpv4AddressAndAPort) {
  struct Case {
    const char* text;
    bool valid;
  };
  // Ports 0 and 65536 lie just outside the accepted range, and 5x has a digit followed by junk.
  // localhost is refused because names are not looked up here.
  const Case cases[] = {{"127.0.0.1:5353", true}, {"10.1.2.3:53", true},  {"127.0.0.1", false},
                        {"127.0.0.1:", false},    {"127.0.0.1:0", false}, {"127.0.0.1:65536", false},
                        {"localhost:53", false},  {"::1:53", false},      {"127.0.0.1:5x", false}};
  for (const Case& c : cases) {
    sockaddr_in address{};
    EXPECT_EQ(ParseNameserver(c.text, address), c.valid) << c.text;
  }
  sockaddr_in address{};
  ASSERT_TRUE(ParseNameserver("127.0.0.1:5353", address));
  // The parsed address is in network byte order, as sockaddr_in requires, so both fields are
  // converted before comparing.
  EXPECT_EQ(ntohs(address.sin_port), 5353);
  EXPECT_EQ(ntohl(address.sin_addr.s_addr), INADDR_LOOPBACK);
}

}  // namespace
