// Line format: divisor and LCR values, the order of the register accesses,
// and a byte that arrives while the divisor latch is open.
#include <cmath>
#include <limits>

#include "serial_fixture.h"

namespace {

struct LineCase {
  double baud;
  int16_t stopBits;
  int16_t dataBits;
  uint8_t parity;
  uint8_t dll, dlm, lcr;
};

// Out-of-range values act as 300 baud, 8 data bits, 1 stop bit.
const LineCase kLineCases[] = {
    {1200, 1, 8, 0, 0x60, 0x00, 0x23},
    {110, 1, 8, 0, 0x17, 0x04, 0x23},    // 1047, truncated, not 1048
    {134.5, 1, 8, 0, 0x58, 0x03, 0x23},  // 856.5 truncated to 856
    {19200, 1, 8, 0, 0x06, 0x00, 0x23},
    {10, 1, 8, 0, 0x00, 0x2D, 0x23},  // 11520
    {9, 1, 8, 0, 0x80, 0x01, 0x23},
    {19201, 1, 8, 0, 0x80, 0x01, 0x23},
    {std::numeric_limits<double>::quiet_NaN(), 1, 8, 0, 0x80, 0x01, 0x23},
    {1200, 1, 4, 0, 0x60, 0x00, 0x23},
    {1200, 1, 9, 0, 0x60, 0x00, 0x23},
    {1200, 0, 8, 0, 0x60, 0x00, 0x23},
    {1200, 3, 8, 0, 0x60, 0x00, 0x23},
    {1200, 1, 7, 1, 0x60, 0x00, 0x1A},  // even
    {1200, 2, 8, 2, 0x60, 0x00, 0x0F},  // odd, two stop bits
    {1200, 1, 8, 5, 0x60, 0x00, 0x03},  // unknown parity code adds nothing
    {1200, 2, 6, 3, 0x60, 0x00, 0x2D},  // mark
    {1200, 1, 5, 4, 0x60, 0x00, 0x38},  // space
};

TEST_F(SerialTest, LineParamsWriteDivisorAndFormatInOrder) {
  for (uint8_t port : {0, 1}) {
    const uint16_t base = port == 0 ? 0x3F8 : 0x2F8;
    for (const LineCase& c : kLineCases) {
      SCOPED_TRACE(testing::Message()
                   << "port " << int(port) << " baud " << c.baud << " stop " << c.stopBits
                   << " data " << c.dataBits << " parity " << int(c.parity));
      PortOut(base + 3, 0x1B);  // a previous format, DLAB clear
      PortOut(base + 1, 0x01);
      StartTrace();
      SetLineParams(port, c.baud, c.stopBits, c.dataBits, c.parity);
      // LCR and IER read and kept; latch opened, divisor, latch closed, IER
      // put back; then the new format.
      const std::vector<Access> expected = {
          In(base + 3, 0x1B),   In(base + 1, 0x01),  Out(base + 3, 0x9B), Out(base + 0, c.dll),
          Out(base + 1, c.dlm), Out(base + 3, 0x1B), Out(base + 1, 0x01), Out(base + 3, c.lcr),
      };
      EXPECT_EQ(StopTrace(), expected);
    }
  }
}

// A byte that arrives while DLAB is set must not be taken from base+0 (it is
// DLL then); it waits in the UART and reaches the ring once DLAB is clear.
TEST_F(SerialTest, ByteArrivingWhileDivisorLatchIsOpenIsKept) {
  OpenLine(0);
  UartSetLineTiming(false);
  struct Context {
    SerialTest* test;
    bool given;
  } context{this, false};
  trace.clear();
  SetPortTracer(
      [](void* p, const PortAccess& a) {
        auto* c = static_cast<Context*>(p);
        Record(&c->test->trace, a);
        if (!c->given && a.isWrite && a.port == 0x3FB && (a.value & 0x80)) {
          c->given = true;
          c->test->Receive(0, "Q");  // lands in RBR with the latch open
        }
      },
      &context);
  SetLineParams(0, 9600, 1, 8, 0);
  SetPortTracer(nullptr, nullptr);
  ASSERT_TRUE(context.given);

  bool latchOpen = false;
  for (const Access& a : trace) {
    if (a.isWrite && a.port == 0x3FB) latchOpen = (a.value & 0x80) != 0;
    EXPECT_FALSE(latchOpen && !a.isWrite && a.port == 0x3F8) << "RBR read with DLAB set";
  }
  EXPECT_EQ(TakeReady(0), "Q");
  EXPECT_EQ(host->lines[0].settingsApplied.back().baud, 9600u);
}

}  // namespace
