// Transmit, DTR, and port indices that name no port.
#include "platform/dos/heap.h"
#include "serial_fixture.h"

namespace {

// WriteChar polls LSR until the holding register is empty, then writes THR.
TEST_F(SerialTest, WriteCharWaitsForTheTransmitterThenWritesThr) {
  OpenLine(0);
  StartTrace();
  WriteChar('A', 0);
  WriteChar('B', 0);
  const std::vector<Access> seen = StopTrace();
  std::string written;
  for (size_t i = 0; i < seen.size(); ++i) {
    const Access& a = seen[i];
    if (a.isWrite) {
      ASSERT_EQ(a.port, 0x3F8);
      ASSERT_GT(i, 0u);
      EXPECT_EQ(seen[i - 1], In(0x3FD, seen[i - 1].value));
      EXPECT_NE(seen[i - 1].value & 0x20, 0) << "THR written while not empty";
      written.push_back(static_cast<char>(a.value));
    } else {
      EXPECT_EQ(a.port, 0x3FD);
    }
  }
  EXPECT_EQ(written, "AB");
  WaitMillis(100);
  EXPECT_EQ(std::string(host->lines[0].sent.begin(), host->lines[0].sent.end()), "AB");
}

// After the open sequence DTR is on and RTS off, at the UART and on the
// host line; the format went to the host line as well.
TEST_F(SerialTest, OpenSequenceRaisesDtrOnly) {
  OpenLine(0);
  EXPECT_EQ(PortIn(0x3FC), 0x09);
  ASSERT_FALSE(host->lines[0].modemApplied.empty());
  EXPECT_EQ(host->lines[0].modemApplied.back(), (ModemOutputs{true, false}));
  EXPECT_EQ(host->lines[0].settingsApplied.back(), (LineSettings{1200, 8, 'N', 1}));

  SetDtr(0, false);
  EXPECT_EQ(PortIn(0x3FC), 0x08);
  EXPECT_EQ(host->lines[0].modemApplied.back(), (ModemOutputs{false, false}));
}

TEST_F(SerialTest, PortIndexBeyondComTwoDoesNothing) {
  for (uint8_t port : {2, 255}) {
    SCOPED_TRACE(testing::Message() << "port " << int(port));
    FailNextAllocations(1);
    StartTrace();
    OpenPort(port);
    SetLineParams(port, 1200, 1, 8, 0);
    SetDtr(port, true);
    WriteChar('x', port);
    EXPECT_FALSE(CharReady(port));
    EXPECT_FALSE(TransmitterReady(port));
    EXPECT_EQ(ReadChar(port), 0);
    ClosePort(port);
    EXPECT_EQ(StopTrace(), std::vector<Access>{});
    FailNextAllocations(0);
  }
}

}  // namespace
