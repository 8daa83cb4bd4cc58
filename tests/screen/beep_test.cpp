#include <gtest/gtest.h>

#include <vector>

#include "platform/headless/headless_host.h"
#include "screen/screen_primitives.h"

namespace {

TEST(Beep, ZeroTimesIsSilentAndTakesNoTime) {
  HeadlessHost& host = ResetHeadless();
  uint64_t start = host.now;
  Beep(0);
  EXPECT_EQ(host.now, start);
  EXPECT_TRUE(host.tones.empty());
}

// Each repetition: 880 Hz for 60 ms, 20 ms silence, 440 Hz for 100 ms,
// ending silent; four of them take 720 ms.
TEST(Beep, FourTimesPlaysTheHighLowPairFourTimesIn720Ms) {
  HeadlessHost& host = ResetHeadless();
  uint64_t start = host.now;
  Beep(4);
  EXPECT_EQ(host.now - start, 720000u);

  std::vector<ToneEvent> expected;
  for (uint64_t r = 0; r < 4; ++r) {
    uint64_t t = start + r * 180000;
    expected.push_back({t, 880});
    expected.push_back({t + 60000, 0});
    expected.push_back({t + 80000, 440});
    expected.push_back({t + 180000, 0});
  }
  ASSERT_EQ(host.tones.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(host.tones[i].atMicros, expected[i].atMicros) << i;
    EXPECT_EQ(host.tones[i].hz, expected[i].hz) << i;
  }
}

}  // namespace
