// The event loop: waits and idle keyboard tests sleep in one host call
// instead of spinning, drawing follows writing, and whatever wakes a real
// host (a key, a line byte, a break) wakes the program.
#include <gtest/gtest.h>

#include "platform/headless/headless_host.h"
#include "platform/pc/clock.h"
#include "platform/pc/key_decoder.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/uart8250.h"
#include "platform/pc/video_memory.h"

namespace {

class SchedulerTest : public ::testing::Test {
 protected:
  void SetUp() override { host = &ResetHeadless(); }
  // One keyboard test after the screen changed, so the next one may idle.
  void Settle() {
    VideoPokeByte(kColourSegment, 0, 'x');
    EXPECT_FALSE(KeyAvailable());
  }
  HeadlessHost* host = nullptr;
};

TEST_F(SchedulerTest, WaitsMoveTheClockByExactlyTheirLengthWithoutSpinning) {
  for (uint32_t ms : {0u, 1u, 100u, 3000u}) {
    const uint64_t before = host->now;
    const int sleeps = host->sleepCount;
    WaitMillis(ms);
    EXPECT_EQ(host->now - before, uint64_t{ms} * 1000) << ms;
    // One sleep for the whole wait (none for 0): nothing else is due.
    EXPECT_EQ(host->sleepCount - sleeps, ms == 0 ? 0 : 1) << ms;
  }
}

TEST_F(SchedulerTest, AWaitDrawsWhatWasWrittenBeforeIt) {
  VideoPokeByte(kColourSegment, 0, 'A');
  const int presents = host->presentCount;
  WaitMillis(10);
  EXPECT_EQ(host->presentCount, presents + 1);
}

TEST_F(SchedulerTest, AnIdleKeyboardTestSleepsUntilTheKeyComes) {
  Settle();
  host->TypeAt(5'000'000, "k");
  const int sleeps = host->sleepCount;
  EXPECT_TRUE(KeyAvailable());
  EXPECT_EQ(host->now, 5'000'000u);
  EXPECT_EQ(host->sleepCount - sleeps, 1);
  EXPECT_EQ(ReadKeyByte(), 'k');
}

TEST_F(SchedulerTest, AnIdleProgramWithNothingToComeBlocksRatherThanSpins) {
  Settle();
  // The headless host reports a sleep without end instead of hanging.
  EXPECT_THROW(KeyAvailable(), HeadlessStall);
}

TEST_F(SchedulerTest, BusyKeyboardTestsNeitherSleepNorDrawEachTime) {
  Settle();
  const int sleeps = host->sleepCount;
  const int presents = host->presentCount;
  for (int i = 0; i < 1000; ++i) {
    VideoPokeByte(kColourSegment, 2, static_cast<uint8_t>(i));
    EXPECT_FALSE(KeyAvailable());
  }
  EXPECT_EQ(host->sleepCount, sleeps);
  // The fake clock stands still, so the 16 ms drawing interval never passes.
  EXPECT_EQ(host->presentCount, presents);
  // Once nothing changes the program is idle and what was written is drawn.
  host->TypeAt(host->now + 1000, "q");
  EXPECT_TRUE(KeyAvailable());
  EXPECT_EQ(host->presentCount, presents + 1);
}

TEST_F(SchedulerTest, ABreakWakesAnIdleProgram) {
  Settle();
  NoteBreakFromSignal();
  EXPECT_FALSE(KeyAvailable());
  EXPECT_TRUE(BreakPending());
  // A key read during a break returns at once so the console can stop.
  EXPECT_EQ(ReadKeyByte(), 0x03);
}

TEST_F(SchedulerTest, ABareEscArrivesAfterTheEscTimeoutOnTheClock) {
  Settle();
  host->Type("\x1b");
  EXPECT_TRUE(KeyAvailable());
  EXPECT_EQ(host->now, kEscTimeoutMicros);
  EXPECT_EQ(ReadKeyByte(), 0x1B);
}

}  // namespace
