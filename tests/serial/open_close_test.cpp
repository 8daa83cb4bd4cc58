// Opening and closing a port: the exact register accesses, the 8259 mask,
// the vector, COM2's pause, and the calls that must do nothing.
#include "platform/dos/heap.h"
#include "platform/pc/interrupts.h"
#include "platform/pc/pic8259.h"
#include "serial_fixture.h"

namespace {

void SomeoneElsesHandler() {}

struct OpenCase {
  uint8_t port;
  uint8_t imrBefore, imrOpen;
  bool pauses;  // 100 ms at close
};

const OpenCase kOpenCases[] = {
    {0, 0xFF, 0xE8, false},
    {1, 0xFF, 0xF7, true},
    {0, 0xB8, 0xA8, false},  // the IMR as the BIOS leaves it
    {1, 0xB8, 0xB0, true},
};

TEST_F(SerialTest, OpenAndCloseAccessRegistersInOrderAndPutAllBack) {
  for (const OpenCase& c : kOpenCases) {
    SCOPED_TRACE(testing::Message()
                 << "port " << int(c.port) << " IMR " << std::hex << int(c.imrBefore));
    Fresh();
    const uint16_t base = c.port == 0 ? 0x3F8 : 0x2F8;
    const uint8_t vector = c.port == 0 ? 0x0C : 0x0B;
    const InterruptHandler handler = c.port == 0 ? RxHandlerCom1 : RxHandlerCom2;
    // What was there before: another program's handler, a line format,
    // RTS on and DTR off, the IMR under test.
    SetInterruptVector(vector, SomeoneElsesHandler);
    PortOut(base + 1, 0x00);
    PortOut(base + 3, 0x1A);
    PortOut(base + 4, 0x02);
    PortOut(0x21, c.imrBefore);

    const std::vector<Access> openExpected = {
        // The six registers saved, IER to MSR.
        In(base + 1, 0x00), In(base + 2), In(base + 3, 0x1A), In(base + 4, 0x02), In(base + 5),
        In(base + 6),
        // Received-data interrupt only; OUT2 with DTR and RTS off; a stale byte dropped.
        Out(base + 1, 0x01), Out(base + 4, 0x08), In(base + 0),
        // The port's IRQ unmasked.
        In(0x21, c.imrBefore), Out(0x21, c.imrOpen),
    };
    StartTrace();
    OpenPort(c.port);
    ASSERT_EQ(StopTrace(openExpected), openExpected);
    EXPECT_EQ(GetInterruptVector(vector), handler);
    EXPECT_EQ(PicImr(), c.imrOpen);
    EXPECT_EQ(RxRings[c.port].ReadIndex, 1);
    EXPECT_EQ(RxRings[c.port].WriteIndex, 1);
    EXPECT_FALSE(CharReady(c.port));

    // Close: the IMR first, then the six registers exactly as read at open,
    // IER first, MSR last.
    std::vector<Access> closeExpected = {Out(0x21, c.imrBefore)};
    for (int i = 0; i < 6; ++i) closeExpected.push_back(Out(base + 1 + i, trace[i].value));
    const uint64_t before = host->now;
    StartTrace();
    ClosePort(c.port);
    EXPECT_EQ(StopTrace(), closeExpected);
    if (c.pauses)
      EXPECT_GE(host->now - before, 100000u);
    else
      EXPECT_EQ(host->now, before);
    EXPECT_EQ(GetInterruptVector(vector), SomeoneElsesHandler);
    EXPECT_EQ(PicImr(), c.imrBefore);
    EXPECT_EQ(PortIn(base + 4), 0x02);
    EXPECT_TRUE(InterruptsEnabled());
  }
}

TEST_F(SerialTest, SecondOpenAndClosingAClosedPortDoNothing) {
  ClosePort(1);  // never opened
  OpenPort(0);
  FailNextAllocations(1);  // an allocation now would stop the program
  StartTrace();
  OpenPort(0);
  EXPECT_EQ(StopTrace(), std::vector<Access>{});
  FailNextAllocations(0);
  EXPECT_EQ(GetInterruptVector(0x0C), RxHandlerCom1);

  ClosePort(0);
  const InterruptHandler restored = GetInterruptVector(0x0C);
  StartTrace();
  ClosePort(0);
  ClosePort(1);
  EXPECT_EQ(StopTrace(), std::vector<Access>{});
  EXPECT_EQ(GetInterruptVector(0x0C), restored);
  EXPECT_TRUE(InterruptsEnabled());
}

TEST_F(SerialTest, NoMemoryForTheRingStopsWith203BeforeTouchingAnything) {
  SetInterruptVector(0x0C, SomeoneElsesHandler);
  FailNextAllocations(1);
  StartTrace();
  try {
    OpenPort(0);
    ADD_FAILURE() << "OpenPort returned without its buffer";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.code, 203);
    EXPECT_NE(e.report.find("heap overflow: no memory for the COM1 receive buffer"),
              std::string::npos)
        << e.report;
  }
  EXPECT_EQ(StopTrace(), std::vector<Access>{});
  EXPECT_EQ(GetInterruptVector(0x0C), SomeoneElsesHandler);
  EXPECT_EQ(PicImr(), 0xB8);
  EXPECT_FALSE(RxRings[0].Open);
}

}  // namespace
