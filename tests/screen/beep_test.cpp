#include <gtest/gtest.h>

#include <vector>

#include "platform/headless/headless_host.h"
#include "screen/console.h"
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

struct RefusalCase {
  const char* what;
  std::vector<uint32_t> pausesMs;  // before each refusal after the first
  std::vector<bool> beeps;         // which refusals beep
};

// A refused key beeps unless it follows the previous refusal's end (its beep
// included) within the burst gap; a burst goes on as long as refusals keep
// coming, however long it lasts, and a silent refusal takes no time.
TEST(Beep, ARefusedKeyBeepsOncePerBurst) {
  constexpr uint32_t gap = kRefusalBurstGapMs;
  const RefusalCase cases[] = {
      {"a lone refusal beeps", {}, {true}},
      {"keys queued behind the beep", {0, 0, 0}, {true, false, false, false}},
      {"at the gap still the burst, past it a beep", {gap, gap + 1}, {true, false, true}},
      {"a burst longer than the gap goes on", {gap, gap, gap, gap}, {true, false, false, false, false}},
      {"keys typed after each beep each beep", {300, 1000, 300}, {true, true, true, true}},
      {"a pause ends one burst, the next beeps once", {0, 0, 400, 0}, {true, false, false, true, false}},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.what);
    HeadlessHost& host = ResetHeadless();
    ConsoleInit();
    for (size_t i = 0; i < c.beeps.size(); ++i) {
      if (i > 0) ConsoleDelay(c.pausesMs[i - 1]);
      const size_t tonesBefore = host.tones.size();
      const uint64_t start = host.now;
      BeepRefusedKey();
      const bool beeped = host.tones.size() > tonesBefore;
      EXPECT_EQ(beeped, c.beeps[i]) << "refusal " << i;
      EXPECT_EQ(host.now - start, beeped ? 180000u : 0u) << "refusal " << i;
    }
  }
}

}  // namespace
