// The virtual 8259: priority, masking, in-service blocking, end of
// interrupt, edge-triggered latching, and its ports 20h and 21h.
#include "platform/pc/pic8259.h"

#include <gtest/gtest.h>

#include "platform/headless/headless_host.h"
#include "platform/pc/interrupts.h"
#include "platform/pc/port_io.h"

namespace {

constexpr uint16_t kCommand = 0x20;
constexpr uint16_t kImr = 0x21;

class PicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetHeadless();
    DisableInterrupts();  // the test plays the CPU
    PortOut(kImr, 0x00);
  }

  static void Raise(int irq) {
    PicSetIrqLevel(irq, false);
    PicSetIrqLevel(irq, true);
  }

  // Puts each IRQ of `irqs` in service as nested interrupts would, the
  // lowest priority first.
  static void PutInService(uint8_t irqs) {
    for (int irq = 7; irq >= 0; --irq) {
      if (!(irqs & (1 << irq))) continue;
      Raise(irq);
      PicAcknowledge(irq);
      PicSetIrqLevel(irq, false);
    }
  }
};

TEST_F(PicTest, DeliversTheHighestPriorityRequestThatNothingBlocks) {
  struct Case {
    const char* what;
    uint8_t inService;
    uint8_t requests;
    uint8_t imr;
    int expected;
  };
  const Case cases[] = {
      {"nothing requested", 0x00, 0x00, 0x00, -1},
      {"lower number wins", 0x00, 0x18, 0x00, 3},
      {"IRQ0 before IRQ7", 0x00, 0x81, 0x00, 0},
      {"a masked request is passed over", 0x00, 0x18, 0x08, 4},
      {"all masked", 0x00, 0xFF, 0xFF, -1},
      {"lower priority in service lets a higher one nest", 0x10, 0x08, 0x00, 3},
      {"the same IRQ in service blocks it", 0x10, 0x10, 0x00, -1},
      {"higher priority in service blocks", 0x08, 0x10, 0x00, -1},
      {"an in-service IRQ blocks even when masked", 0x08, 0x10, 0x08, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    PutInService(c.inService);
    PortOut(kImr, c.imr);
    for (int irq = 0; irq < 8; ++irq)
      if (c.requests & (1 << irq)) Raise(irq);
    EXPECT_EQ(PicDeliverableIrq(), c.expected);
    EXPECT_EQ(PicIsr(), c.inService);
    EXPECT_EQ(PicIrr(), c.requests);
  }
}

TEST_F(PicTest, AcknowledgeMovesTheRequestInService) {
  Raise(4);
  EXPECT_EQ(PicIrr(), 0x10);
  PicAcknowledge(4);
  EXPECT_EQ(PicIrr(), 0x00);
  EXPECT_EQ(PicIsr(), 0x10);
}

TEST_F(PicTest, MaskedRequestStaysLatchedUntilUnmasked) {
  PortOut(kImr, 0x10);
  Raise(4);
  EXPECT_EQ(PicDeliverableIrq(), -1);
  PortOut(kImr, 0x00);
  EXPECT_EQ(PicDeliverableIrq(), 4);
}

TEST_F(PicTest, EndOfInterruptCommands) {
  struct Case {
    uint8_t inService;
    uint8_t command;
    uint8_t inServiceAfter;
  };
  const Case cases[] = {
      {0x18, 0x20, 0x10},  // non-specific: the highest priority in service
      {0x10, 0x20, 0x00},
      {0x00, 0x20, 0x00},
      {0x18, 0x64, 0x08},  // specific EOI for IRQ4
      {0x18, 0x63, 0x10},
      {0x18, 0xA0, 0x10},  // rotate on non-specific EOI ends it the same way
      {0x18, 0x0B, 0x18},  // OCW3 ends nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "ISR " << int(c.inService) << " command " << int(c.command));
    SetUp();
    PutInService(c.inService);
    PortOut(kCommand, c.command);
    EXPECT_EQ(PicIsr(), c.inServiceAfter);
  }
}

TEST_F(PicTest, RequestsAreEdgeTriggered) {
  Raise(4);
  PicAcknowledge(4);
  PortOut(kCommand, 0x20);
  // The line is still high after the EOI: no new request without a new edge.
  PicSetIrqLevel(4, true);
  EXPECT_EQ(PicIrr(), 0x00);
  EXPECT_EQ(PicDeliverableIrq(), -1);
  PicSetIrqLevel(4, false);
  PicSetIrqLevel(4, true);
  EXPECT_EQ(PicIrr(), 0x10);
  EXPECT_EQ(PicDeliverableIrq(), 4);
}

TEST_F(PicTest, RequestLatchedWhileInServiceIsDeliveredAfterTheEoi) {
  Raise(4);
  PicAcknowledge(4);
  Raise(4);  // the device raises again during the handler
  EXPECT_EQ(PicDeliverableIrq(), -1);
  PortOut(kCommand, 0x20);
  EXPECT_EQ(PicDeliverableIrq(), 4);
}

TEST_F(PicTest, LevelFallingBeforeAcknowledgeWithdrawsTheRequest) {
  Raise(3);
  PicSetIrqLevel(3, false);
  EXPECT_EQ(PicIrr(), 0x00);
  EXPECT_EQ(PicDeliverableIrq(), -1);
}

TEST_F(PicTest, PortsReadImrIrrAndIsr) {
  PortOut(kImr, 0xB8);
  EXPECT_EQ(PortIn(kImr), 0xB8);
  EXPECT_EQ(PicImr(), 0xB8);
  PutInService(0x02);
  Raise(4);
  EXPECT_EQ(PortIn(kCommand), 0x10);  // IRR by default
  PortOut(kCommand, 0x0B);            // OCW3: read ISR
  EXPECT_EQ(PortIn(kCommand), 0x02);
  PortOut(kCommand, 0x0A);  // OCW3: read IRR
  EXPECT_EQ(PortIn(kCommand), 0x10);
}

TEST_F(PicTest, InitializationSequenceClearsAndIsConsumed) {
  struct Case {
    uint8_t icw1;
    int icwsOnDataPort;
  };
  const Case cases[] = {{0x11, 3}, {0x13, 2}, {0x12, 1}, {0x10, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "ICW1 " << int(c.icw1));
    SetUp();
    PortOut(kImr, 0xB8);
    PutInService(0x10);
    Raise(3);
    PortOut(kCommand, c.icw1);
    EXPECT_EQ(PicImr(), 0x00);
    EXPECT_EQ(PicIsr(), 0x00);
    EXPECT_EQ(PicIrr(), 0x00);
    for (int i = 0; i < c.icwsOnDataPort; ++i) PortOut(kImr, 0x55);
    EXPECT_EQ(PicImr(), 0x00);
    PortOut(kImr, 0xB8);
    EXPECT_EQ(PicImr(), 0xB8);
  }
}

int handlerCalls = 0;
void CountingHandler() { ++handlerCalls; }

// The CPU side sees every change: a request raised, and one freed by the
// EOI, are delivered at the next interrupt point.
TEST_F(PicTest, DeliveryFollowsRequestsAndEndOfInterrupt) {
  handlerCalls = 0;
  SetInterruptVector(kPicVectorBase + 4, CountingHandler);  // never ends the interrupt itself
  EnableInterrupts();
  Raise(4);
  InterruptPoint();
  EXPECT_EQ(handlerCalls, 1);
  Raise(4);
  InterruptPoint();
  EXPECT_EQ(handlerCalls, 1);  // still in service
  PortOut(kCommand, 0x20);
  EXPECT_EQ(handlerCalls, 2);
}

}  // namespace
