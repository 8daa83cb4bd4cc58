// Received bytes through the real IRQ path (UART, 8259, vector, handler)
// into the ring, the wrap at 4096, the full ring, and the handler's end of
// interrupt.
#include "platform/pc/interrupts.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/pic8259.h"
#include "serial_fixture.h"

namespace {

class ReceiveTest : public SerialTest {
 protected:
  void SetUp() override {
    SerialTest::SetUp();
    UartSetLineTiming(false);  // one byte per poll point
  }
};

TEST_F(ReceiveTest, BytesArriveInOrderOnEitherPort) {
  for (uint8_t port : {0, 1}) {
    SCOPED_TRACE(testing::Message() << "port " << int(port));
    Fresh();
    UartSetLineTiming(false);
    OpenLine(port);
    EXPECT_FALSE(CharReady(port));
    Receive(port, std::string("A\x00\xFF", 3));
    EXPECT_EQ(TakeReady(port), std::string("A\x00\xFF", 3));
    // ReadChar waits for a byte that has not come yet.
    host->lines[port].Give("z");
    EXPECT_EQ(ReadChar(port), 'z');
    EXPECT_EQ(PicIsr(), 0);  // every interrupt was ended
  }
}

// A break pending while ReadChar waits for a byte that never comes stops
// the program with the break's exit code instead of spinning in the wait
// (a wait returns at once while a break is pending).
TEST_F(ReceiveTest, BreakStopsAWaitForAByte) {
  OpenLine(0);
  NoteBreakFromSignal();
  try {
    ReadChar(0);
    ADD_FAILURE() << "ReadChar returned without a byte";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.code, kBreakExitCode);
  }
  EXPECT_FALSE(BreakPending());
}

std::string Pattern(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s.push_back(static_cast<char>(i * 7 + 3));
  return s;
}

// 4095 unread bytes fill the ring: one more is dropped and the 4095 stay.
// Once one is taken there is room again, and the next byte lands at
// position 4096 and wraps WriteIndex to 1.
TEST_F(ReceiveTest, FullRingDropsTheNewByteAndKeepsTheRest) {
  OpenLine(0);
  const std::string held = Pattern(4095);
  Receive(0, held);
  ASSERT_EQ(RxRings[0].WriteIndex, 4096);
  ASSERT_EQ(RxRings[0].ReadIndex, 1);

  Receive(0, "X");
  EXPECT_EQ(RxRings[0].WriteIndex, 4096);
  EXPECT_TRUE(CharReady(0));
  EXPECT_EQ(PortIn(0x3FD) & 0x01, 0) << "RBR was not read";
  EXPECT_EQ(PicIsr(), 0) << "no end of interrupt";

  ASSERT_TRUE(CharReady(0));
  EXPECT_EQ(ReadChar(0), static_cast<uint8_t>(held[0]));
  Receive(0, "Y");
  EXPECT_EQ(RxRings[0].WriteIndex, 1);
  EXPECT_EQ(RxRings[0].Buffer[4095], 'Y');

  std::string got;
  while (got.size() < held.size() - 1 && CharReady(0))
    got.push_back(static_cast<char>(ReadChar(0)));
  EXPECT_EQ(got, held.substr(1));
  EXPECT_EQ(RxRings[0].ReadIndex, 4096);
  ASSERT_TRUE(CharReady(0));
  EXPECT_EQ(ReadChar(0), 'Y');
  EXPECT_EQ(RxRings[0].ReadIndex, 1);
  EXPECT_FALSE(CharReady(0));
}

// An IRQ with no received data behind it (IIR bit 2 clear): nothing is read
// or stored, but the interrupt is still ended, so later bytes get through.
TEST_F(ReceiveTest, InterruptWithoutDataIsEndedAllTheSame) {
  OpenLine(0);
  StartTrace();
  PicSetIrqLevel(4, true);
  InterruptPoint();
  PicSetIrqLevel(4, false);
  const std::vector<Access> expected = {In(0x3FA), Out(0x20, 0x20)};
  const std::vector<Access> seen = StopTrace(expected);
  EXPECT_EQ(seen, expected);
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace[0].value & 0x04, 0);
  EXPECT_EQ(PicIsr(), 0);
  EXPECT_FALSE(CharReady(0));

  Receive(0, "k");
  EXPECT_EQ(TakeReady(0), "k");
}

}  // namespace
