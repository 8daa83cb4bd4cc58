// The colour adapter's retrace protocol, seen from the port bus: per unit
// of transfer (a cell for WriteAt, a byte for SaveCells and RestoreCells)
// interrupts off, wait while 3DAh bit 0 is 1, wait while it is 0, the
// transfer, interrupts on. Monochrome output makes no port access at all.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/headless/headless_host.h"
#include "platform/pc/interrupts.h"
#include "platform/pc/pic8259.h"
#include "platform/pc/port_io.h"
#include "screen/console.h"
#include "screen/counted_text.h"
#include "screen/screen_primitives.h"
#include "tests/support/screen_cells.h"

namespace {

struct TracedAccess {
  PortAccess access;
  bool interruptsOn;
  uint32_t writeCount;
};

constexpr int kTestIrq = 5;

struct Trace {
  std::vector<TracedAccess> accesses;
  size_t raiseAtUnit = SIZE_MAX;  // raise kTestIrq at this unit's first read
  size_t unitsSeen = 0;
  bool inUnit = false;
  bool seenZero = false;
  // Where the handler ran: accesses traced so far, and the write count.
  std::vector<std::pair<size_t, uint32_t>> deliveries;
};
Trace* trace = nullptr;

void Record(void*, const PortAccess& a) {
  trace->accesses.push_back({a, InterruptsEnabled(), Video.writeCount});
  if (a.isWrite || a.port != 0x3DA) return;
  if (!trace->inUnit) {
    trace->inUnit = true;
    trace->seenZero = false;
    if (trace->unitsSeen == trace->raiseAtUnit) {
      PicSetIrqLevel(kTestIrq, true);
    }
  }
  if ((a.value & 1) == 0) {
    trace->seenZero = true;
  } else if (trace->seenZero) {
    trace->inUnit = false;
    ++trace->unitsSeen;
  }
}

void TestIrqHandler() {
  trace->deliveries.push_back({trace->accesses.size(), Video.writeCount});
  PicSetIrqLevel(kTestIrq, false);
  PortOut(0x20, 0x20);
}

// The reads of 3DAh split into units, each some 1s, at least one 0, then
// the 1 that starts the retrace. Returns the index after each unit, or
// nothing when the reads do not follow that shape.
std::vector<size_t> UnitEnds(const std::vector<TracedAccess>& reads) {
  std::vector<size_t> ends;
  size_t i = 0, n = reads.size();
  auto bit = [&](size_t k) { return reads[k].access.value & 1; };
  while (i < n) {
    while (i < n && bit(i) == 1) ++i;
    size_t zeros = 0;
    for (; i < n && bit(i) == 0; ++i) ++zeros;
    if (zeros == 0 || i == n) return {};
    ends.push_back(++i);
  }
  return ends;
}

struct Transfer {
  const char* name;
  size_t units;
  char stored;  // the character it stores at (10, 4), 0 when it only reads
  std::function<void()> run;
};

const uint8_t restoreFrom[4] = {'s', 0x0F, 'a', 0x0F};
uint8_t saveInto[4];
const auto text = MakeText<80>("ABC");

std::vector<Transfer> Transfers() {
  return {
      {"WriteAt", 3, 'A', [] { WriteAt(10, 4, 0x0F, text.bytes()); }},
      {"SaveCells", 4, 0, [] { SaveCells(10, 4, 2, saveInto); }},
      {"RestoreCells", 4, 's', [] { RestoreCells(10, 4, 2, restoreFrom); }},
  };
}

class RetraceTest : public ::testing::Test {
 protected:
  void StartTrace(bool mono, size_t raiseAtUnit = SIZE_MAX) {
    ResetHeadless(mono);
    ConsoleInit();
    PortOut(0x21, static_cast<uint8_t>(PicImr() & ~(1 << kTestIrq)));
    SetInterruptVector(kPicVectorBase + kTestIrq, TestIrqHandler);
    trace_ = Trace{};
    trace_.raiseAtUnit = raiseAtUnit;
    trace = &trace_;
    SetPortTracer(Record, nullptr);
  }
  void TearDown() override {
    SetPortTracer(nullptr, nullptr);
    trace = nullptr;
  }
  Trace trace_;
};

TEST_F(RetraceTest, ColourWaitsForEachUnitWithInterruptsHeldOff) {
  for (const Transfer& t : Transfers()) {
    SCOPED_TRACE(t.name);
    StartTrace(/*mono=*/false);
    uint32_t writesBefore = Video.writeCount;
    t.run();
    SetPortTracer(nullptr, nullptr);

    const auto& reads = trace_.accesses;
    for (const TracedAccess& r : reads) {
      ASSERT_FALSE(r.access.isWrite);
      ASSERT_EQ(r.access.port, 0x3DA);
      ASSERT_FALSE(r.interruptsOn);
    }
    std::vector<size_t> ends = UnitEnds(reads);
    ASSERT_EQ(ends.size(), t.units);
    if (t.stored) {
      // Each unit's store comes after its waits and before the next unit's.
      size_t start = 0;
      for (size_t u = 0; u < ends.size(); start = ends[u++])
        for (size_t k = start; k < ends[u]; ++k) ASSERT_EQ(reads[k].writeCount, writesBefore + u);
      EXPECT_EQ(Video.writeCount, writesBefore + t.units);
    }
    EXPECT_TRUE(InterruptsEnabled());
  }
}

// An IRQ raised during the second unit's wait waits for that unit's
// transfer and is taken before the third unit starts.
TEST_F(RetraceTest, InterruptsComeBackAfterEveryUnit) {
  for (const Transfer& t : Transfers()) {
    SCOPED_TRACE(t.name);
    StartTrace(/*mono=*/false, /*raiseAtUnit=*/1);
    uint32_t writesBefore = Video.writeCount;
    t.run();
    SetPortTracer(nullptr, nullptr);

    // The handler's own end-of-interrupt write is in the trace: leave it out.
    std::vector<TracedAccess> reads;
    for (const TracedAccess& a : trace_.accesses)
      if (!a.access.isWrite) reads.push_back(a);
    std::vector<size_t> ends = UnitEnds(reads);
    ASSERT_EQ(ends.size(), t.units);
    ASSERT_EQ(trace_.deliveries.size(), 1u);
    EXPECT_EQ(trace_.deliveries[0].first, ends[1]);
    if (t.stored) {
      EXPECT_EQ(trace_.deliveries[0].second, writesBefore + 2);
    }
  }
}

TEST_F(RetraceTest, MonochromeCopiesWithoutTouchingThePort) {
  for (const Transfer& t : Transfers()) {
    SCOPED_TRACE(t.name);
    StartTrace(/*mono=*/true);
    kVideo.Fill('.', 0x07);
    t.run();
    EXPECT_TRUE(trace_.accesses.empty());
    EXPECT_EQ(kVideo.Char(10, 4), '.');
    if (t.stored) {
      EXPECT_EQ(kVideo.On(kMonoSegment).Char(10, 4), t.stored);
    }
  }
}

}  // namespace
