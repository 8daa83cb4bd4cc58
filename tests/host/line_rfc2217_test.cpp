// The rfc2217: backend against a scripted server on 127.0.0.1: the
// negotiation, the settings and their answers on the status row, bytes both
// ways, a refusing or silent server, a lost connection, and a modem-state
// notification reaching the virtual UART's MSR and its interrupt. Its
// timers (the retry, the wait for an answer) run on a test clock.
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/headless/headless_host.h"
#include "platform/host/line_backends.h"
#include "platform/host/line_factory.h"
#include "platform/host/telnet_com_port.h"
#include "platform/pc/interrupts.h"
#include "platform/pc/pic8259.h"
#include "platform/pc/port_io.h"
#include "platform/pc/uart8250.h"
#include "tests/host/line_test_support.h"

using namespace telnet;

namespace {

using line_test::ReadFd;
using line_test::ServeUntil;
using line_test::TestLineClock;

std::string Sb(std::initializer_list<uint8_t> body) {
  std::string s = {char(kIac), char(kSb), char(kComPortOption)};
  for (uint8_t b : body) s += char(b);
  return s + char(kIac) + char(kSe);
}
std::string Option(uint8_t verb, uint8_t option) { return {char(kIac), char(verb), char(option)}; }

const std::string kOpening = Option(kWill, kBinary) + Option(kDo, kBinary) + Option(kWill, kSuppressGoAhead) +
                             Option(kDo, kSuppressGoAhead) + Option(kWill, kComPortOption);
// ser2net's own greeting: it asks first, and its answers cross ours.
const std::string kGreeting = Option(kWill, kSuppressGoAhead) + Option(kDo, kSuppressGoAhead) +
                              Option(kWill, kEcho) + Option(kDont, kEcho) + Option(kDo, kBinary) +
                              Option(kWill, kBinary) + Option(kDo, kComPortOption);

std::string Baud(uint32_t baud) {
  return Sb({kSetBaudRate, uint8_t(baud >> 24), uint8_t(baud >> 16), uint8_t(baud >> 8), uint8_t(baud)});
}
// What follows the agreement for 9600 7E2 with DTR on and RTS off.
const std::string kSettings9600 = Sb({kSetControl, kControlNoFlowControl}) + Baud(9600) + Sb({kSetDataSize, 7}) +
                                  Sb({kSetParity, 3}) + Sb({kSetStopSize, 2}) + Sb({kSetControl, kControlDtrOn}) +
                                  Sb({kSetControl, kControlRtsOff}) + Sb({kSetLineStateMask, kLineErrors}) +
                                  Sb({kSetModemStateMask, kIac, kIac});

class Rfc2217LineTest : public testing::Test {
 protected:
  void TearDown() override {
    if (peer >= 0) close(peer);
  }

  // `speed`: a ",SPEED" suffix for the mapping.
  void Create(uint64_t answerMicros = kComPortAnswerMicros, const std::string& speed = "") {
    mapping = server.Mapping("rfc2217") + speed;
    line = CreateRfc2217Line(ParseLineMapping(0, mapping.c_str()), kRetry, answerMicros, {}, clock);
  }
  std::string Status() const { return line->Status(); }
  bool StatusHas(const std::string& text) const { return Status().find(text) != std::string::npos; }

  // The line's connection taken and its opening read.
  testing::AssertionResult Accept() {
    if (peer >= 0) close(peer);
    peer = line_test::Accept(server, *line);
    if (peer < 0) return testing::AssertionFailure() << "no connection; " << Status();
    // The line sees its connect finish at its next service.
    if (!Serve([&] { return StatusHas("connected,") || StatusHas("connected as"); }))
      return testing::AssertionFailure() << "not connected: " << Status();
    const std::string opening = ReadFd(peer, kOpening.size());
    if (opening != kOpening) return testing::AssertionFailure() << "opening " << Hex(opening);
    return testing::AssertionSuccess();
  }
  // Connected to a server greeting as ser2net does, 9600 7E2 DTR agreed,
  // and what the line sent for it read.
  testing::AssertionResult Agreed() {
    line->ApplySettings({9600, 7, 'E', 2});
    line->SetModemOutputs({true, false});
    line->Acquire();
    testing::AssertionResult accepted = Accept();
    if (!accepted) return accepted;
    ToLine(kGreeting);
    if (!Serve([&] { return StatusHas("connected, far"); }))
      return testing::AssertionFailure() << "not agreed: " << Status();
    const std::string answers = FromLine(3 + kSettings9600.size());
    if (answers != Option(kDont, kEcho) + kSettings9600)
      return testing::AssertionFailure() << "answers and settings " << Hex(answers);
    return testing::AssertionSuccess();
  }

  void ToLine(const std::string& bytes) { ASSERT_EQ(write(peer, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
  // What the server got; `count` bytes, or what came in the time.
  std::string FromLine(size_t count, int maxMs = line_test::kEventWaitMs) { return ReadFd(peer, count, maxMs); }
  // Serves the line as the event loop does, its data read into `received`.
  template <class Done>
  bool Serve(Done done, int maxMs = line_test::kEventWaitMs) {
    return ServeUntil(
        *line,
        [&] {
          uint8_t buffer[512];
          const size_t n = line->Read(buffer, sizeof buffer);
          received.append(reinterpret_cast<char*>(buffer), n);
          return done();
        },
        maxMs);
  }

  // COM1's UART on the line, opened as the driver opens it (8N1 at
  // 115200 / `divisor` baud, `ier`, `mcr`), on a fresh headless host whose
  // fake clock times it; then connected and greeted as ser2net does.
  testing::AssertionResult OpenOnUart(uint16_t divisor, uint8_t ier, uint8_t mcr) {
    host = &ResetHeadless();
    DisableInterrupts();
    UartSetBackend(0, line.get());
    PortOut(0x3FB, 0x80);
    PortOut(0x3F8, divisor & 0xFF);
    PortOut(0x3F9, divisor >> 8);
    PortOut(0x3FB, 0x03);
    PortOut(0x3F9, ier);
    PortOut(0x3FC, mcr);
    testing::AssertionResult accepted = Accept();
    if (!accepted) return accepted;
    ToLine(kGreeting);
    if (!ServeUart([&] { return StatusHas("connected, far"); }))
      return testing::AssertionFailure() << "not agreed: " << Status();
    return testing::AssertionSuccess();
  }
  // Serves the line and the UARTs, as the event loop does, at the fake
  // clock's time.
  template <class Done>
  bool ServeUart(Done done) {
    return ServeUntil(*line, [&] {
      UartsService(host->now, true);
      return done();
    });
  }

  static std::string Hex(const std::string& bytes) {
    std::string s;
    char b[4];
    for (unsigned char c : bytes) {
      std::snprintf(b, sizeof b, "%02X ", c);
      s += b;
    }
    return s;
  }

  static constexpr uint64_t kRetry = 50'000;
  LoopbackListener server;
  TestLineClock clock;  // made before the line, which reads it till its end
  std::string mapping;
  std::unique_ptr<LineBackend> line;
  int peer = -1;
  std::string received;
  HeadlessHost* host = nullptr;  // OpenOnUart's
};

TEST_F(Rfc2217LineTest, NegotiatesSendsTheLineFormatAndShowsTheServersAnswers) {
  ASSERT_GE(server.fd, 0);
  Create();
  EXPECT_FALSE(line->TimedByHardware());
  EXPECT_EQ(Status(), "COM1 " + mapping + " closed");
  line->ApplySettings({9600, 7, 'E', 2});
  line->SetModemOutputs({true, false});
  line->Acquire();
  ASSERT_TRUE(Accept());
  ASSERT_TRUE(Serve([&] { return StatusHas("asking"); }));
  EXPECT_EQ(Status(), "COM1 " + mapping + " connected, asking for com port control");
  const uint8_t early = 'x';
  EXPECT_EQ(line->Write(&early, 1), 1u) << "a half-open connection takes what is sent, to nowhere";

  ToLine(kGreeting);
  ASSERT_TRUE(Serve([&] { return StatusHas("connected, far"); })) << Status();
  // Our answer to the greeting's requests (only echo is refused), then the
  // settings; the early byte was not sent.
  EXPECT_EQ(Hex(FromLine(3 + kSettings9600.size())), Hex(Option(kDont, kEcho) + kSettings9600));
  EXPECT_EQ(Status(), "COM1 " + mapping + " 9600 7E2 DTR connected, far ? ???");

  ToLine(Sb({kServerCode + kSetBaudRate, 0, 0, 0x25, 0x80}) + Sb({kServerCode + kSetDataSize, 7}) +
         Sb({kServerCode + kSetParity, 3}) + Sb({kServerCode + kSetStopSize, 2}));
  ASSERT_TRUE(Serve([&] { return Status().ends_with("far 9600 7E2"); })) << Status();
  EXPECT_EQ(line->Problem(), "");

  // A change of speed: that alone goes, once.
  line->ApplySettings({19200, 7, 'E', 2});
  line->ApplySettings({19200, 7, 'E', 2});
  EXPECT_EQ(Hex(FromLine(Baud(19200).size() + 1, 200)), Hex(Baud(19200)));

  // Idle: the socket for input, no output interest, no timer.
  std::vector<pollfd> fds;
  line->AddPollFds(fds, true, false);
  ASSERT_EQ(fds.size(), 1u);
  EXPECT_EQ(fds[0].events, POLLIN);
  EXPECT_EQ(line->NextTimerMicros(), UINT64_MAX);

  // A break: at the far port and on the status row; the crash path clears
  // it before it drops DTR and closes.
  line->SetModemOutputs({true, false, true});
  const std::string breakOn = Sb({kSetControl, kControlBreakOn});
  EXPECT_EQ(Hex(FromLine(breakOn.size())), Hex(breakOn));
  EXPECT_EQ(Status(), "COM1 " + mapping + " 19200 7E2 DTR break connected, far 9600 7E2");
  line->EmergencyRelease();
  const std::string released = Sb({kSetControl, kControlBreakOff}) + Sb({kSetControl, kControlDtrOff});
  EXPECT_EQ(Hex(FromLine(released.size() + 1, 200)), Hex(released)) << "then the connection closed";
}

TEST_F(Rfc2217LineTest, EveryByteFFhIncludedPassesBothWays) {
  ASSERT_GE(server.fd, 0);
  Create();
  ASSERT_TRUE(Agreed());
  std::string all;
  for (int i = 0; i < 256; ++i) all += char(i);
  std::string encoded = all + char(0xFF);  // FFh is the last byte, doubled
  EXPECT_EQ(line->Write(reinterpret_cast<const uint8_t*>(all.data()), all.size()), all.size());
  EXPECT_EQ(Hex(FromLine(encoded.size())), Hex(encoded));
  ToLine(encoded);
  ASSERT_TRUE(Serve([&] { return received.size() >= all.size(); }));
  EXPECT_EQ(Hex(received), Hex(all));
}

TEST_F(Rfc2217LineTest, AServerThatRefusesComPortControlIsAPlainTelnetLine) {
  ASSERT_GE(server.fd, 0);
  Create();
  line->ApplySettings({9600, 8, 'N', 1});
  line->Acquire();
  ASSERT_TRUE(Accept());
  ToLine(Option(kDont, kComPortOption) + Option(kWill, kBinary) + Option(kDo, kBinary));
  ASSERT_TRUE(Serve([&] { return StatusHas("plain Telnet"); })) << Status();
  EXPECT_EQ(Status(), "COM1 " + mapping + " connected as plain Telnet: the server refused com port control");
  EXPECT_EQ(line->Problem(), mapping + ": the server refused com port control, used as a plain Telnet line");
  line->ApplySettings({19200, 8, 'N', 1});
  const uint8_t data[] = {'a', 0xFF};
  EXPECT_EQ(line->Write(data, 2), 2u);
  EXPECT_EQ(Hex(FromLine(4, 200)), Hex("a\xFF\xFF")) << "no settings, the data with FFh doubled";
}

TEST_F(Rfc2217LineTest, AServerThatNeverAnswersIsGivenUpOn) {
  ASSERT_GE(server.fd, 0);
  Create(50'000);
  line->Acquire();
  ASSERT_TRUE(Accept());
  EXPECT_EQ(line->NextTimerMicros(), 50'000u);
  clock.Advance(49'999);
  line->Service();
  EXPECT_TRUE(StatusHas("asking for com port control")) << "given up before its time";
  clock.Advance(1);
  ASSERT_TRUE(Serve([&] { return StatusHas("plain Telnet"); })) << Status();
  EXPECT_EQ(line->NextTimerMicros(), UINT64_MAX) << "nothing left to wake for";
}

TEST_F(Rfc2217LineTest, ALostConnectionIsMadeAgainWithTheSameSettings) {
  ASSERT_GE(server.fd, 0);
  Create();
  ASSERT_TRUE(Agreed());
  close(peer);
  peer = -1;
  ASSERT_TRUE(Serve([&] { return StatusHas("not connected"); })) << Status();
  EXPECT_EQ(Status(), "COM1 " + mapping + " not connected: connection closed by the other side");
  EXPECT_EQ(line->ModemStatus(), ModemInputs{}) << "no far port, no modem lines";
  const uint8_t lost = 'x';
  EXPECT_EQ(line->Write(&lost, 1), 1u);

  EXPECT_EQ(line->NextTimerMicros(), kRetry) << "made again after the retry time";
  clock.Advance(kRetry);
  ASSERT_TRUE(Accept());
  ToLine(kGreeting);
  ASSERT_TRUE(Serve([&] { return StatusHas("connected, far"); })) << Status();
  EXPECT_EQ(Hex(FromLine(3 + kSettings9600.size())), Hex(Option(kDont, kEcho) + kSettings9600));
  line->Release();
  EXPECT_EQ(Status(), "COM1 " + mapping + " closed");
}

// The far port's CTS and DSR rise: the UART's MSR shows them with their
// deltas and raises its modem status interrupt (IRQ4 for COM1).
TEST_F(Rfc2217LineTest, AModemStateNotificationRaisesTheModemStatusInterrupt) {
  ASSERT_GE(server.fd, 0);
  Create();
  // 9600 baud, the modem status interrupt, DTR, RTS, OUT2.
  ASSERT_TRUE(OpenOnUart(12, 0x08, 0x0B));
  EXPECT_EQ(Status(), "COM1 " + mapping + " 9600 8N1 DTR RTS connected, far ? ???");
  EXPECT_EQ(PortIn(0x3FE), 0x00);
  EXPECT_EQ(PortIn(0x3FA), 0x01) << "no interrupt yet";

  ToLine(Sb({kServerCode + kNotifyModemState, 0x33}));
  ASSERT_TRUE(ServeUart([&] { return (PicIrr() & 0x10) != 0; }));
  EXPECT_EQ(PortIn(0x3FA), 0x00) << "modem status interrupt";
  EXPECT_EQ(PortIn(0x3FE), 0x33);
  EXPECT_EQ(PortIn(0x3FA), 0x01) << "reading the MSR ends it";
  UartSetBackend(0, nullptr);
}

// rfc2217:HOST:PORT,115200 with the program at 1200 baud: the far port is
// set to 115200, and the UART times the line at that speed both ways, so a
// board that talks without a pause is drained as fast as it talks.
TEST_F(Rfc2217LineTest, AFixedSpeedSetsTheFarPortAndPacesTheLineByIt) {
  constexpr uint64_t kCharacter = 87;  // 8N1 at 115200, rounded up
  ASSERT_GE(server.fd, 0);
  Create(kComPortAnswerMicros, ",115200");
  // 1200 baud, the received-data interrupt, DTR, OUT2.
  ASSERT_TRUE(OpenOnUart(96, 0x01, 0x09));
  const std::string settings = FromLine(3 + kSettings9600.size());
  EXPECT_NE(settings.find(Baud(115200)), std::string::npos) << Hex(settings);
  EXPECT_EQ(settings.find(Baud(1200)), std::string::npos) << Hex(settings);
  EXPECT_TRUE(StatusHas(" 115200 8N1 DTR connected, far ")) << Status();

  ToLine("ab");
  ASSERT_TRUE(ServeUart([&] { return UartsNextEventMicros() != UINT64_MAX; }));
  const uint64_t start = host->now;
  EXPECT_EQ(UartsNextEventMicros(), start + kCharacter) << "the first byte completes a character later";
  host->now = start + kCharacter;
  UartsService(host->now, true);
  EXPECT_EQ(PortIn(0x3FD) & 0x01, 0x01);
  EXPECT_EQ(PortIn(0x3F8), 'a');

  PortOut(0x3F8, 'z');
  EXPECT_EQ(UartsNextEventMicros(), host->now + kCharacter) << "the sent byte takes a character too";
  host->now += kCharacter;
  UartsService(host->now, true);
  EXPECT_EQ(FromLine(1), "z");
  UartSetBackend(0, nullptr);
}

}  // namespace
