// The virtual 8250s on the headless host: registers, line format and modem
// lines to the host line, interrupts through the 8259, receive and transmit
// on timed and untimed lines, and the host line held while the port is used.
#include "platform/pc/uart8250.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

#include "platform/headless/headless_host.h"
#include "platform/pc/interrupts.h"
#include "platform/pc/pic8259.h"
#include "platform/pc/port_io.h"

void PrintTo(const LineSettings& s, std::ostream* os) {
  *os << s.baud << ' ' << int(s.dataBits) << s.parity << int(s.stopBits);
}
void PrintTo(const ModemOutputs& m, std::ostream* os) {
  *os << "DTR " << m.dtr << " RTS " << m.rts << " break " << m.brk;
}

namespace {

constexpr uint16_t kCom1 = 0x3F8;
constexpr uint16_t kCom2 = 0x2F8;
enum : uint16_t { kRbr = 0, kIer = 1, kIir = 2, kLcr = 3, kMcr = 4, kLsr = 5, kMsr = 6, kScr = 7 };
constexpr uint8_t kDr = 0x01, kOe = 0x02, kThre = 0x20, kTemt = 0x40;

// A line whose host side takes only `room` more bytes.
class SlowLine : public MemoryLine {
 public:
  size_t room = 0;
  size_t Write(const uint8_t* bytes, size_t count) override {
    size_t n = std::min(room, count);
    room -= n;
    return MemoryLine::Write(bytes, n);
  }
};

// A far side that reads one byte every `everyMicros` of the fake clock: the
// host's buffer takes a byte only when the far side has read one since.
class PacedLine : public MemoryLine {
 public:
  PacedLine(const HeadlessHost& host, uint64_t everyMicros) : host_(host), every_(everyMicros) {}
  size_t Write(const uint8_t* bytes, size_t count) override {
    const uint64_t read = host_.now / every_;
    if (count == 0 || read <= taken_) return 0;
    ++taken_;
    return MemoryLine::Write(bytes, 1);
  }

 private:
  const HeadlessHost& host_;
  uint64_t every_;
  uint64_t taken_ = 0;
};

class UartTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }

  void Reset() {
    host = &ResetHeadless();
    DisableInterrupts();  // IRQs are watched at the 8259, not delivered
    base = kCom1;
  }

  uint8_t In(uint16_t reg) { return PortIn(static_cast<uint16_t>(base + reg)); }
  void Out(uint16_t reg, uint8_t value) { PortOut(static_cast<uint16_t>(base + reg), value); }

  void Program(uint16_t divisor, uint8_t lcr) {
    Out(kLcr, 0x80);
    Out(kRbr, divisor & 0xFF);
    Out(kIer, divisor >> 8);
    Out(kLcr, lcr);
  }
  // The driver's open: received-data interrupt, OUT2, DTR and RTS.
  void Open(uint8_t ier = 0x01, uint8_t mcr = 0x0B) {
    Out(kIer, ier);
    Out(kMcr, mcr);
  }
  void Service(bool pollPoint = true) { UartsService(host->now, pollPoint); }
  bool DataReady() { return In(kLsr) & kDr; }
  // The driver's send: THRE polled, then THR written. False when THRE did
  // not come within `maxReads` LSR reads (each busy read after the first
  // sleeps until the transmitter can change).
  bool Send(uint8_t byte, int maxReads = 50) {
    for (int i = 0; i < maxReads; ++i) {
      if (In(kLsr) & kThre) {
        Out(kRbr, byte);
        return true;
      }
    }
    return false;
  }
  bool WaitIdle() {
    for (int i = 0; i < 50; ++i)
      if (In(kLsr) & kThre) return true;
    return false;
  }
  MemoryLine& Line() { return host->lines[base == kCom1 ? 0 : 1]; }
  // COM1 on a line whose mapping fixes its speed, as ",115200" does.
  MemoryLine& FixedSpeedLine(uint32_t speed) {
    fixedLine = MemoryLine{};
    fixedLine.fixedSpeed = speed;
    fixedLine.clock = &host->now;
    UartSetBackend(0, &fixedLine);
    return fixedLine;
  }

  HeadlessHost* host = nullptr;
  uint16_t base = kCom1;
  MemoryLine fixedLine;
};

TEST_F(UartTest, ResetValuesOfBothPorts) {
  for (uint16_t port : {kCom1, kCom2}) {
    SCOPED_TRACE(testing::Message() << "base " << std::hex << port);
    Reset();
    base = port;
    EXPECT_EQ(In(kIer), 0x00);
    EXPECT_EQ(In(kIir), 0x01);
    EXPECT_EQ(In(kLcr), 0x00);
    EXPECT_EQ(In(kMcr), 0x00);
    EXPECT_EQ(In(kLsr), 0x60);
    EXPECT_EQ(In(kMsr), 0x00);
    Out(kLcr, 0x80);
    EXPECT_EQ(In(kRbr), 0x00);  // DLL
    EXPECT_EQ(In(kIer), 0x00);  // DLM
    Out(kLcr, 0x03);
    // No divisor yet: nothing to apply; the line is not held.
    EXPECT_TRUE(Line().settingsApplied.empty());
    EXPECT_TRUE(Line().modemApplied.empty());
    EXPECT_FALSE(Line().acquired);
  }
}

TEST_F(UartTest, ReadOnlyRegistersIgnoreWritesAndScratchKeepsItsValue) {
  Out(kIir, 0xFF);
  Out(kLsr, 0x00);
  Out(kMsr, 0xFF);
  Out(kScr, 0x5A);
  EXPECT_EQ(In(kIir), 0x01);
  EXPECT_EQ(In(kLsr), 0x60);
  EXPECT_EQ(In(kMsr), 0x00);
  EXPECT_EQ(In(kScr), 0x5A);
}

TEST_F(UartTest, DlabSwitchesOffsetsZeroAndOne) {
  UartSetLineTiming(false);
  Out(kLcr, 0x83);
  Out(kRbr, 0x60);
  Out(kIer, 0x01);
  EXPECT_EQ(In(kRbr), 0x60);
  EXPECT_EQ(In(kIer), 0x01);
  EXPECT_TRUE(Line().sent.empty());  // the DLL write sent nothing
  Out(kLcr, 0x03);
  EXPECT_EQ(In(kIer), 0x00);
  Out(kIer, 0xFF);
  EXPECT_EQ(In(kIer), 0x0F);  // the 8250 has four interrupt enables
  Out(kLcr, 0x83);
  EXPECT_EQ(In(kRbr), 0x60);
  EXPECT_EQ(In(kIer), 0x01);
  Out(kLcr, 0x03);
  EXPECT_EQ(In(kIer), 0x0F);
}

TEST_F(UartTest, LineControlAndDivisorGiveTheLineSettings) {
  struct Case {
    uint16_t divisor;
    uint8_t lcr;
    LineSettings expected;
  };
  const Case cases[] = {
      {96, 0x23, {1200, 8, 'N', 1}},  // stick parity alone: no parity bit
      {12, 0x1A, {9600, 7, 'E', 1}},
      {6, 0x0F, {19200, 8, 'O', 2}},
      {96, 0x03, {1200, 8, 'N', 1}},
      {1047, 0x03, {110, 8, 'N', 1}},
      {384, 0x2B, {300, 8, 'M', 1}},
      {384, 0x3B, {300, 8, 'S', 1}},
      {384, 0x33, {300, 8, 'N', 1}},  // stick and even without parity enable
      {11520, 0x04, {10, 5, 'N', 2}},
      {3, 0x01, {38400, 6, 'N', 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "divisor " << c.divisor << " LCR " << std::hex << int(c.lcr));
    Reset();
    Program(c.divisor, c.lcr);
    ASSERT_EQ(Line().settingsApplied.size(), 1u);
    EXPECT_EQ(Line().settingsApplied.back(), c.expected);
  }
}

TEST_F(UartTest, SettingsReachTheLineOnlyWhenTheyChange) {
  Program(96, 0x03);
  Program(96, 0x03);
  Out(kLcr, 0x43);  // break bit: no format change
  EXPECT_EQ(Line().settingsApplied.size(), 1u);
  // 1200 to 110 baud: DLL then DLM; the half-written divisor never applies.
  Program(1047, 0x03);
  ASSERT_EQ(Line().settingsApplied.size(), 2u);
  EXPECT_EQ(Line().settingsApplied[1], (LineSettings{110, 8, 'N', 1}));
}

TEST_F(UartTest, ModemControlDrivesTheHostModemLines) {
  struct Step {
    uint8_t mcr;
    bool acquired;
    size_t modemCount;
    ModemOutputs last;
  };
  const Step steps[] = {
      {0x08, true, 1, {false, false}},  // OUT2 alone holds the line
      {0x09, true, 2, {true, false}},
      {0x0B, true, 3, {true, true}},
      {0x0B, true, 3, {true, true}},  // unchanged: nothing sent
      {0x0A, true, 4, {false, true}},
      {0x1B, true, 5, {false, false}},  // loopback holds the outputs inactive
      {0x0B, true, 6, {true, true}},
      {0x00, false, 7, {false, false}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << "MCR " << std::hex << int(s.mcr));
    Out(kMcr, s.mcr);
    EXPECT_EQ(In(kMcr), s.mcr);
    EXPECT_EQ(Line().acquired, s.acquired);
    ASSERT_EQ(Line().modemApplied.size(), s.modemCount);
    EXPECT_EQ(Line().modemApplied.back(), s.last);
  }
}

TEST_F(UartTest, LineControlBreakBitHoldsABreakOnTheHostLine) {
  struct Step {
    uint16_t offset;
    uint8_t value;
    size_t modemCount;
    ModemOutputs last;
  };
  const Step steps[] = {
      {kMcr, 0x09, 1, {true, false, false}},
      {kLcr, 0x43, 2, {true, false, true}},
      {kLcr, 0xC3, 2, {true, false, true}},  // the divisor latch leaves the break on
      {kLcr, 0x43, 2, {true, false, true}},
      {kMcr, 0x19, 3, {false, false, false}},  // loopback keeps the line quiet
      {kMcr, 0x09, 4, {true, false, true}},
      {kLcr, 0x03, 5, {true, false, false}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << "register " << s.offset << " value " << std::hex << int(s.value));
    Out(s.offset, s.value);
    ASSERT_EQ(Line().modemApplied.size(), s.modemCount);
    EXPECT_EQ(Line().modemApplied.back(), s.last);
  }
}

TEST_F(UartTest, LoopbackLoopsModemOutputsToModemInputs) {
  struct Case {
    uint8_t mcr;
    uint8_t inputs;
  };
  const Case cases[] = {{0x11, 0x20}, {0x12, 0x10}, {0x14, 0x40}, {0x18, 0x80}, {0x1F, 0xF0}, {0x10, 0x00}};
  Line().inputs = {true, true, true, true};  // the host's lines do not show in loopback
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "MCR " << std::hex << int(c.mcr));
    Out(kMcr, c.mcr);
    EXPECT_EQ(In(kMsr) & 0xF0, c.inputs);
  }
}

TEST_F(UartTest, LoopbackTransmitsIntoTheReceiverOnly) {
  Program(96, 0x03);
  Open(0x01, 0x1B);
  Line().Give("h");
  Out(kRbr, 'y');
  Service();
  EXPECT_FALSE(DataReady());  // a character time on the loop too
  host->now = UartsNextEventMicros();
  Service();
  EXPECT_TRUE(DataReady());
  EXPECT_EQ(In(kRbr), 'y');
  host->now += 100000;
  Service();
  EXPECT_FALSE(DataReady());  // the host line's byte never reaches the receiver
  EXPECT_TRUE(Line().sent.empty());
}

TEST_F(UartTest, ModemStatusDeltas) {
  struct Step {
    ModemInputs inputs;  // cts, dsr, ri, dcd
    uint8_t msr;
  };
  const Step steps[] = {
      {{true, false, false, false}, 0x11},
      {{true, true, false, false}, 0x32},
      {{true, true, true, false}, 0x70},   // RI rising: no delta
      {{true, true, false, false}, 0x34},  // RI trailing edge
      {{false, false, false, true}, 0x8B},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << "MSR " << std::hex << int(s.msr));
    Line().inputs = s.inputs;
    Service();
    EXPECT_EQ(In(kMsr), s.msr);
    EXPECT_EQ(In(kMsr), s.msr & 0xF0);  // deltas clear on read
  }
}

TEST_F(UartTest, NewlyWiredLineGivesModemInputsWithoutDeltas) {
  Line().inputs.dsr = true;
  UartSetBackend(0, nullptr);
  EXPECT_EQ(In(kMsr), 0x00);
  UartSetBackend(0, &Line());
  EXPECT_EQ(In(kMsr), 0x20);
}

TEST_F(UartTest, InterruptIdentificationInPriorityOrder) {
  Program(96, 0x03);
  Open(0x0F, 0x08);  // THRE is raised at once: THR is empty
  Line().inputs.cts = true;
  Line().Give("ab");
  for (int i = 0; i < 3; ++i) {
    Service();
    if (UartsNextEventMicros() != UINT64_MAX) host->now = UartsNextEventMicros();
  }
  // "b" overran "a": line status, received data, and the modem delta wait.
  EXPECT_EQ(In(kIir), 0x06);
  EXPECT_EQ(In(kLsr) & (kDr | kOe), kDr | kOe);
  EXPECT_EQ(In(kIir), 0x04);
  EXPECT_EQ(In(kRbr), 'b');
  EXPECT_EQ(In(kIir), 0x02);  // reading it clears the THRE interrupt
  EXPECT_EQ(In(kIir), 0x00);
  In(kMsr);
  EXPECT_EQ(In(kIir), 0x01);
}

TEST_F(UartTest, ThreInterruptClearsOnIirReadAndReturnsAfterEachByte) {
  UartSetLineTiming(false);
  Open(0x02, 0x08);
  EXPECT_EQ(PicIrr() & 0x10, 0x10);
  PicAcknowledge(4);
  Out(kRbr, 'a');
  // The THR write dropped the request and the empty THR raised it again: a
  // new edge, so the 8259 latches it.
  EXPECT_EQ(PicIrr() & 0x10, 0x10);
  PicAcknowledge(4);
  EXPECT_EQ(In(kIir), 0x02);
  EXPECT_EQ(In(kIir), 0x01);
  Out(kRbr, 'b');
  EXPECT_EQ(PicIrr() & 0x10, 0x10);
  EXPECT_EQ(In(kIir), 0x02);
}

TEST_F(UartTest, IrqReachesThe8259OnlyWithOut2) {
  struct Case {
    uint16_t base;
    uint8_t irqBit;
  };
  const Case cases[] = {{kCom1, 0x10}, {kCom2, 0x08}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "base " << std::hex << c.base);
    Reset();
    base = c.base;
    UartSetLineTiming(false);
    Open(0x01, 0x01);
    Line().Give("x");
    Service();
    EXPECT_EQ(In(kIir), 0x04);
    EXPECT_EQ(PicIrr() & c.irqBit, 0);
    Out(kMcr, 0x09);
    EXPECT_EQ(PicIrr() & c.irqBit, c.irqBit);
    EXPECT_EQ(In(kRbr), 'x');
    EXPECT_EQ(In(kIir), 0x01);
    EXPECT_EQ(PicIrr() & c.irqBit, 0);  // the request went away with the data
  }
}

TEST_F(UartTest, TimedLineOverrunsAnUnreadByte) {
  Program(96, 0x03);
  Open();
  Line().Give("AB");
  Service();
  EXPECT_FALSE(DataReady());
  host->now = UartsNextEventMicros();
  Service();
  EXPECT_EQ(In(kLsr) & (kDr | kOe), kDr);
  host->now = UartsNextEventMicros();
  Service();
  EXPECT_EQ(In(kLsr) & (kDr | kOe), kDr | kOe);
  EXPECT_EQ(In(kRbr), 'B');
  EXPECT_EQ(In(kLsr) & (kDr | kOe), 0);
  EXPECT_EQ(UartsNextEventMicros(), UINT64_MAX);  // idle with a line: no wakeups
}

// A service that comes late (the host was busy) finds the next byte due
// while the program has not read the one before: it does not overrun it,
// the program still gets a character time for each byte.
TEST_F(UartTest, LateServiceDoesNotOverrunOnATimedLine) {
  Program(96, 0x03);
  Open();
  Line().Give("AB");
  Service();
  const uint64_t characterMicros = UartsNextEventMicros() - host->now;
  host->now += 5 * characterMicros;
  Service();
  Service();
  EXPECT_EQ(In(kLsr) & (kDr | kOe), kDr);
  EXPECT_EQ(In(kRbr), 'A');
  EXPECT_EQ(UartsNextEventMicros(), host->now + characterMicros);
}

// A flood on a line with a fixed speed (the program's 1200 baud nominal),
// served by a host that wakes up to three characters late (timer slack, a
// screen update) and read by a program as soon as each byte is in RBR:
// never ahead of the line's pace counted from the first byte, nothing
// overrun, and the late wake-ups caught up, so the line keeps its speed.
TEST_F(UartTest, AFloodIsPacedFromItsFirstByteAndKeepsItsSpeed) {
  constexpr uint64_t kCharacter = 87;  // 10 bits at 115200, rounded up
  constexpr size_t kBytes = 20000;
  MemoryLine& line = FixedSpeedLine(115200);
  Program(96, 0x03);
  Open();
  line.Give(std::string(kBytes, 'f'));
  size_t received = 0;
  uint64_t wakeUps = 0;
  Service();  // the first character starts at 0
  while (received < kBytes && UartsNextEventMicros() != UINT64_MAX) {
    host->now = UartsNextEventMicros() + (wakeUps++ % 4) * kCharacter;
    for (;;) {  // the program's poll points, until RBR stays empty
      Service();
      const uint8_t lsr = In(kLsr);
      if (!(lsr & kDr)) break;
      ASSERT_EQ(lsr & kOe, 0) << "overrun at byte " << received;
      In(kRbr);
      ++received;
      ASSERT_LE(received * kCharacter, host->now) << "byte " << received << " ahead of the line's pace";
    }
  }
  EXPECT_EQ(received, kBytes);
  EXPECT_LE(host->now, (kBytes + 3) * kCharacter) << "the line fell behind its speed";
  UartSetBackend(0, nullptr);
}

// A host held up for long (a second without a service, bytes waiting)
// gets no burst of the arrears: what it finds due follows back to back for
// 16 characters' worth (a 16550's FIFO), then the line's pace holds again.
TEST_F(UartTest, AHostHeldUpForLongGetsNoBurst) {
  constexpr uint64_t kCharacter = 87;
  MemoryLine& line = FixedSpeedLine(115200);
  Program(96, 0x03);
  Open();
  line.Give(std::string(4000, 'h'));
  Service();
  host->now = 1'000'000;
  size_t atOnce = 0;
  for (Service(); DataReady(); Service()) {
    In(kRbr);
    ++atOnce;
  }
  EXPECT_EQ(atOnce, 17u);  // the one due at the wake-up and 16 behind it
  EXPECT_EQ(UartsNextEventMicros(), host->now + kCharacter);
  UartSetBackend(0, nullptr);
}

TEST_F(UartTest, UntimedLineWaitsForTheProgramAndLosesNothing) {
  struct Case {
    const char* what;
    bool timing;
    bool timedByHardware;
  };
  const Case cases[] = {{"timing off", false, false}, {"timed by hardware", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    UartSetLineTiming(c.timing);
    Line().timedByHardware = c.timedByHardware;
    Program(96, 0x03);
    Open();
    Line().Give("ABC");
    for (int i = 0; i < 3; ++i) Service();
    EXPECT_EQ(In(kLsr) & (kDr | kOe), kDr);
    EXPECT_EQ(In(kRbr), 'A');
    Service(false);
    EXPECT_FALSE(DataReady());  // only poll points deliver
    for (char expected : std::string("BC")) {
      Service();
      EXPECT_EQ(In(kLsr) & (kDr | kOe), kDr);
      EXPECT_EQ(In(kRbr), expected);
    }
    EXPECT_EQ(UartsNextEventMicros(), UINT64_MAX);
  }
}

TEST_F(UartTest, UntimedLineOverrunsWhileTheReceiverInterruptIsOff) {
  struct Case {
    const char* what;
    uint8_t ier;
    uint8_t mcr;
  };
  const Case cases[] = {{"IER off", 0x00, 0x09}, {"OUT2 off", 0x01, 0x01}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    UartSetLineTiming(false);
    Open(c.ier, c.mcr);
    Line().Give("XYZ");
    Service(false);
    EXPECT_EQ(In(kLsr) & (kDr | kOe), kDr | kOe);
    EXPECT_EQ(In(kRbr), 'Z');
    Out(kIer, 0x01);
    Out(kMcr, 0x09);
    Service();
    EXPECT_FALSE(DataReady());
  }
}

TEST_F(UartTest, BytesArrivingWhileThePortIsClosedAreLost) {
  UartSetLineTiming(false);
  Line().Give("lost");
  Service();
  EXPECT_TRUE(Line().incoming.empty());
  Open();
  Line().Give("abc");
  Service();
  EXPECT_TRUE(DataReady());
  // Closed with "bc" still staged: they go with the line.
  Out(kIer, 0x00);
  Out(kMcr, 0x00);
  Open();
  In(kRbr);
  for (int i = 0; i < 5; ++i) Service();
  EXPECT_FALSE(DataReady());
}

TEST_F(UartTest, LineIsHeldWhileThePortIsInUse) {
  struct Step {
    uint16_t reg;
    uint8_t value;
    bool acquired;
  };
  const Step steps[] = {
      {kIer, 0x01, true}, {kIer, 0x00, false}, {kMcr, 0x04, true},
      {kMcr, 0x10, false}, {kMcr, 0x08, true},  {kMcr, 0x00, false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << "reg " << s.reg << " value " << std::hex << int(s.value));
    Out(s.reg, s.value);
    EXPECT_EQ(Line().acquired, s.acquired);
  }
  EXPECT_EQ(Line().acquireCount, 3);
  EXPECT_EQ(Line().releaseCount, 3);
}

TEST_F(UartTest, AcquireAppliesTheSettingsAndModemLinesAgain) {
  Program(96, 0x03);
  ASSERT_EQ(Line().settingsApplied.size(), 1u);
  size_t modem = Line().modemApplied.size();
  Open(0x01, 0x08);
  ASSERT_EQ(Line().settingsApplied.size(), 2u);
  EXPECT_EQ(Line().settingsApplied[1], (LineSettings{1200, 8, 'N', 1}));
  ASSERT_EQ(Line().modemApplied.size(), modem + 1);
  EXPECT_EQ(Line().modemApplied.back(), (ModemOutputs{false, false}));
}

TEST_F(UartTest, CharacterTimeFollowsTheLineFormat) {
  struct Case {
    uint16_t divisor;
    uint8_t lcr;
    double bits;  // start + data + parity + stop
  };
  const Case cases[] = {
      {96, 0x03, 10},     // 1200 8N1: 10/1200 s
      {12, 0x1A, 10},     // 9600 7E1
      {6, 0x0F, 12},      // 19200 8O2
      {1047, 0x07, 11},   // 110 8N2
      {384, 0x04, 7.5},   // 300 5N1.5
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "divisor " << c.divisor << " LCR " << std::hex << int(c.lcr));
    Reset();
    Program(c.divisor, c.lcr);
    Open();
    const double expected = 1e6 * c.bits * c.divisor / 115200;
    Line().Give("x");
    Service();
    const uint64_t due = UartsNextEventMicros();
    EXPECT_NEAR(double(due), expected, 1.0);
    host->now = due - 1;
    Service();
    EXPECT_FALSE(DataReady());
    host->now = due;
    Service();
    EXPECT_TRUE(DataReady());
  }
}

// A line whose mapping fixes its speed (",SPEED") is timed at that speed
// in both directions whatever the divisor says; the chip's own loopback,
// which never reaches the line, keeps the programmed rate.
TEST_F(UartTest, AFixedSpeedTimesTheLineWhateverTheDivisor) {
  struct Case {
    uint32_t fixedSpeed;
    uint16_t divisor;
    uint8_t lcr;
    uint8_t mcr;
    double microseconds;  // one character
  };
  const Case cases[] = {
      {115200, 96, 0x03, 0x0B, 1e6 * 10 / 115200},      // 1200 8N1 programmed
      {1000000, 96, 0x03, 0x0B, 1e6 * 10 / 1000000},
      {57600, 6, 0x0F, 0x0B, 1e6 * 12 / 57600},         // 19200 8O2 programmed
      {115200, 96, 0x03, 0x1B, 1e6 * 10 / 1200},        // loopback
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fixedSpeed << " baud, divisor " << c.divisor << ", MCR "
                                    << std::hex << int(c.mcr));
    Reset();
    MemoryLine& line = FixedSpeedLine(c.fixedSpeed);
    Program(c.divisor, c.lcr);
    Open(0x01, c.mcr);
    const bool loopback = c.mcr & 0x10;
    if (!loopback) {
      line.Give("x");
      Service();
      const uint64_t due = UartsNextEventMicros();
      EXPECT_NEAR(double(due), c.microseconds, 1.0) << "receive";
      host->now = due;
      Service();
      EXPECT_EQ(In(kRbr), 'x');
    }
    const uint64_t start = host->now;
    ASSERT_TRUE(Send('y'));
    ASSERT_TRUE(WaitIdle());
    EXPECT_NEAR(double(host->now - start), c.microseconds, 1.0) << "transmit";
    if (loopback)
      EXPECT_EQ(In(kRbr), 'y');
    else
      EXPECT_EQ(line.sent, std::vector<uint8_t>{'y'});
    UartSetBackend(0, nullptr);
  }
}

// A program that writes THR as soon as THRE comes, woken up to three
// characters late whenever it waits (a busy host), keeps the line busy back
// to back: a run of bytes takes its characters' time, not that plus every
// late wake-up, and no byte leaves ahead of the pace from the first. A
// byte written after the line was quiet for longer than 16 characters
// takes its full character time from the write.
TEST_F(UartTest, ATimedTransmitterKeepsItsSpeedThroughLateWakeUps) {
  constexpr uint64_t kCharacter = 87;
  constexpr size_t kBytes = 100;
  MemoryLine& line = FixedSpeedLine(115200);
  Program(96, 0x03);
  Open();
  for (size_t i = 0; i < kBytes; ++i) {
    ASSERT_TRUE(Send('t'));
    const uint64_t due = UartsNextEventMicros();
    if (due > host->now) host->now = due + (i % 4) * kCharacter;
    Service(false);
  }
  ASSERT_EQ(line.sent.size(), kBytes);
  EXPECT_LE(host->now, (kBytes + 3) * kCharacter) << "the line fell behind its speed";
  for (size_t i = 0; i < kBytes; ++i)
    ASSERT_GE(line.sentAt[i], (i + 1) * kCharacter) << "byte " << i << " ahead of the line's pace";

  host->now += 17 * kCharacter;
  const uint64_t start = host->now;
  ASSERT_TRUE(Send('q'));
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(host->now - start, kCharacter);
  UartSetBackend(0, nullptr);
}

TEST_F(UartTest, WaitingOnATimedTransmitterSleepsTheCharacterTime) {
  Program(96, 0x03);
  Open();
  host->now = 5000;
  Out(kRbr, 'y');
  EXPECT_TRUE(Line().sent.empty());
  EXPECT_EQ(In(kLsr) & (kThre | kTemt), 0);
  int busyReads = 1;
  while (!(In(kLsr) & kThre) && busyReads < 10) ++busyReads;
  EXPECT_EQ(busyReads, 1);  // the second read slept and found it done
  EXPECT_NEAR(double(host->now - 5000), 1e6 * 10 / 1200, 1.0);
  EXPECT_EQ(host->sleptMicros, host->now - 5000);
  EXPECT_EQ(Line().sent, std::vector<uint8_t>{'y'});
}

// The wait is a timer: until the bytes above the limit should have left at
// the programmed rate, twice as long when they did not.
TEST_F(UartTest, HardwareTimedLineIsBusyWhileTheHostQueueIsLong) {
  constexpr uint64_t kCharacter = 8334;  // 1200 8N1, rounded up
  Line().timedByHardware = true;
  Line().outputQueued = 17;
  Program(96, 0x03);
  Open();
  Out(kRbr, 'z');
  EXPECT_EQ(Line().sent, std::vector<uint8_t>{'z'});  // to the host at once
  EXPECT_EQ(In(kLsr) & kThre, 0);
  EXPECT_EQ(In(kLsr) & kThre, 0);
  EXPECT_EQ(host->now, kCharacter);
  EXPECT_EQ(In(kLsr) & kThre, 0);
  EXPECT_EQ(host->now, 3 * kCharacter);
  Line().outputQueued = 16;
  EXPECT_EQ(In(kLsr) & kThre, kThre);
  EXPECT_EQ(host->now, 7 * kCharacter);
  EXPECT_EQ(host->sleepCount, 3);
}

// A far side that never reads: the transmitter waits a second, in one sleep
// (two with the character time), then bytes go nowhere at the line's pace,
// counted by the line, until the far side reads again.
TEST_F(UartTest, AFarSideThatTakesNothingForASecondLetsBytesGoNowhere) {
  for (bool timing : {false, true}) {
    SCOPED_TRACE(timing ? "timing on" : "timing off");
    Reset();
    SlowLine slow;
    UartSetBackend(0, &slow);
    UartSetLineTiming(timing);
    Program(96, 0x03);
    Open();
    const uint64_t character = timing ? 8334 : 0;
    ASSERT_TRUE(Send('a'));
    const int sleeps = host->sleepCount;
    ASSERT_TRUE(Send('b'));
    EXPECT_EQ(host->now, character + 1'000'000);
    EXPECT_EQ(host->sleepCount - sleeps, timing ? 2 : 1);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(slow.Dropped(), 2u);
    EXPECT_FALSE(UartsLineInterest() & LineInterest(0, kLineOutput));

    const uint64_t unheardAt = host->now;
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(Send('x'));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(host->now - unheardAt, 10 * character);
    EXPECT_EQ(slow.Dropped(), 12u);

    slow.room = 1;  // the far side reads again: the next byte reaches it
    ASSERT_TRUE(Send('c'));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(slow.sent, std::vector<uint8_t>{'c'});
    EXPECT_EQ(slow.Dropped(), 12u);

    // And stops again: a full second passes before anything is lost.
    ASSERT_TRUE(Send('d'));
    const uint64_t sentAt = host->now;
    ASSERT_TRUE(Send('e'));
    EXPECT_EQ(host->now - sentAt, character + 1'000'000);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(slow.Dropped(), 14u);
    UartSetBackend(0, nullptr);
  }
}

TEST_F(UartTest, ASlowFarSideLosesNothing) {
  for (bool timing : {false, true}) {
    SCOPED_TRACE(timing ? "timing on" : "timing off");
    Reset();
    PacedLine paced(*host, 900'000);  // reads a byte every 0.9 s
    UartSetBackend(0, &paced);
    UartSetLineTiming(timing);
    Program(96, 0x03);
    Open();
    const std::string text = "read slowly";
    for (char c : text) ASSERT_TRUE(Send(static_cast<uint8_t>(c)));
    ASSERT_TRUE(Send('.'));
    while (paced.sent.size() <= text.size() && UartsNextEventMicros() != UINT64_MAX) {
      host->now = UartsNextEventMicros();
      Service(false);
    }
    EXPECT_EQ(std::string(paced.sent.begin(), paced.sent.end()), text + ".");
    EXPECT_EQ(paced.Dropped(), 0u);
    // About a sleep per byte and per character time, not a poll.
    EXPECT_LE(host->sleepCount, 2 * int(text.size()) + 2);
    UartSetBackend(0, nullptr);
  }
}

// Real devices: a queue that does not drain for a second (a stuck adapter)
// is unheard too; bytes are then not queued but counted, until it drains.
TEST_F(UartTest, AHardwareQueueThatDoesNotDrainForASecondLetsBytesGoNowhere) {
  Line().timedByHardware = true;
  Line().outputQueued = 17;
  Program(96, 0x03);
  Open();
  ASSERT_TRUE(Send('a'));
  ASSERT_TRUE(Send('b'));
  EXPECT_EQ(host->now, 1'000'000u);
  EXPECT_LE(host->sleepCount, 8);  // waits that double from one character time
  ASSERT_TRUE(Send('c'));
  EXPECT_EQ(Line().sent, std::vector<uint8_t>{'a'});
  EXPECT_EQ(Line().Dropped(), 2u);
  Line().outputQueued = 3;
  ASSERT_TRUE(Send('d'));
  EXPECT_EQ(Line().sent, (std::vector<uint8_t>{'a', 'd'}));
  EXPECT_EQ(Line().Dropped(), 2u);
  EXPECT_EQ(host->now, 1'000'000u);
}

TEST_F(UartTest, BytesTheHostDoesNotTakeWaitAndAreRetried) {
  SlowLine slow;
  UartSetBackend(0, &slow);
  UartSetLineTiming(false);
  Open();
  Out(kRbr, 'a');
  EXPECT_TRUE(slow.sent.empty());
  EXPECT_EQ(In(kLsr) & kThre, 0);
  EXPECT_TRUE(UartsLineInterest() & LineInterest(0, kLineOutput));
  slow.room = 1;
  Service(false);
  EXPECT_EQ(slow.sent, std::vector<uint8_t>{'a'});
  EXPECT_EQ(In(kLsr) & kThre, kThre);
  EXPECT_FALSE(UartsLineInterest() & LineInterest(0, kLineOutput));
  UartSetBackend(0, nullptr);
}

TEST_F(UartTest, NothingConnected) {
  UartSetBackend(0, nullptr);
  Program(96, 0x03);
  Open();
  Out(kRbr, 'a');
  EXPECT_EQ(In(kLsr), 0x60);
  Service();
  EXPECT_EQ(In(kMsr), 0x00);
  EXPECT_EQ(UartsNextEventMicros(), UINT64_MAX);
  EXPECT_TRUE(Line().sent.empty());
}

}  // namespace
