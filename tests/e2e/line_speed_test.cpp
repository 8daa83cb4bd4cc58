// A line whose mapping fixes its speed (",SPEED") runs at that speed with
// the line timing on, whatever the start-up dialog set (its 1200 baud
// here): a flood from the far end of the pty is shown at that pace from its
// first byte, and a paste leaves at it. At 1200 baud either would take
// longer than the wait; at 1000000 baud the flood's 20000 bytes take a
// fifth of a second, and must be shown within one.
#include <chrono>
#include <cstdlib>
#include <ostream>
#include <string>

#include "tests/e2e/portlux_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The most characters of 8N1 at `speed` baud that a line carries in
// `seconds` from the start of its first: the ones complete, the one in
// flight, and one for the rounding of the two clocks.
double MostCarried(uint32_t speed, double seconds) { return speed / 10.0 * seconds + 2; }

// Records the first time a count runs ahead of the line's pace.
struct PaceWatch {
  uint32_t speed;
  Clock::time_point start = Clock::now();
  double aheadAt = -1;
  size_t aheadCount = 0;

  void Saw(size_t count) {
    const double t = SecondsSince(start);
    if (aheadAt < 0 && count > MostCarried(speed, t)) {
      aheadAt = t;
      aheadCount = count;
    }
  }
  testing::AssertionResult Kept() const {
    if (aheadAt < 0) return testing::AssertionSuccess();
    return testing::AssertionFailure() << aheadCount << " bytes after " << aheadAt * 1000 << " ms, more than "
                                       << speed << " baud carries";
  }
};

struct Speed {
  uint32_t baud;
  std::chrono::milliseconds floodShownWithin;
};

void PrintTo(const Speed& speed, std::ostream* os) { *os << speed.baud << " baud"; }

class LineSpeedE2e : public PortluxE2e, public testing::WithParamInterface<Speed> {
 protected:
  // COM1 on the test's pty with ",SPEED", line timing on, through the
  // dialog at its 1200 baud.
  testing::AssertionResult StartWithSpeed() {
    RunOptions options;
    options.com1 = line_.SlavePath() + "," + std::to_string(GetParam().baud);
    options.timing = "";
    testing::AssertionResult up = StartToMainScreen(options);
    if (!up) return up;
    return WaitForLineOpen();
  }
  size_t Count(int column) const { return std::strtoul(term_.TextAt(13, column, 5).c_str(), nullptr, 10); }
};

TEST_P(LineSpeedE2e, AFloodIsShownAtTheLinesSpeedFromItsFirstByte) {
  ASSERT_TRUE(StartWithSpeed());
  const std::string flood(20000, 'f');
  size_t written = 0;
  PaceWatch pace{GetParam().baud};
  ASSERT_TRUE(term_.WaitFor(
      [&] {
        written += line_.Write(std::string_view(flood).substr(written));
        pace.Saw(Count(kInColumn));
        return Count(kInColumn) == flood.size();
      },
      "20000 bytes shown", GetParam().floodShownWithin))
      << Count(kInColumn) << " shown";
  EXPECT_TRUE(pace.Kept());
  EXPECT_EQ(term_.TextAt(2, 3, 75), std::string(75, 'f'));
}

TEST_P(LineSpeedE2e, TypedBytesLeaveAtTheLinesSpeed) {
  ASSERT_TRUE(StartWithSpeed());
  std::string text;
  for (size_t i = 0; i < 2400; ++i) text += static_cast<char>('!' + i * 7 % 94);
  PaceWatch pace{GetParam().baud};
  term_.Type(text);
  ASSERT_TRUE(term_.WaitFor(
      [&] {
        pace.Saw(LineReceived().size());
        return LineReceived().size() >= text.size();
      },
      "2400 bytes on COM1"))
      << LineReceived().size() << " bytes arrived";
  EXPECT_TRUE(pace.Kept());
  EXPECT_TRUE(LineReceived() == text) << "the typed bytes arrived changed or out of order";
  EXPECT_TRUE(WaitForCount(kOutColumn, " 2400"));
}

INSTANTIATE_TEST_SUITE_P(Speeds, LineSpeedE2e,
                         testing::Values(Speed{115200, kWait}, Speed{1000000, std::chrono::seconds(1)}),
                         [](const testing::TestParamInfo<Speed>& param) {
                           return "Baud" + std::to_string(param.param.baud);
                         });

}  // namespace
