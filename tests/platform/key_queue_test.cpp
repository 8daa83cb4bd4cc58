// The keyboard queue under a paste: however much is typed at once, every key
// reaches the program in order. While the queue is full the terminal is not
// read (the kernel holds the rest), and a wait meanwhile still sleeps.
#include <gtest/gtest.h>

#include <string>

#include "platform/headless/headless_host.h"
#include "platform/pc/clock.h"
#include "platform/pc/key_decoder.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/video_memory.h"

namespace {

class KeyQueueTest : public ::testing::Test {
 protected:
  void SetUp() override { host = &ResetHeadless(); }
  // Every key byte the program can read, up to the end of the typed input
  // (the headless host reports a stall then).
  std::string ReadAllKeys() {
    std::string keys;
    try {
      for (;;) keys += static_cast<char>(ReadKeyByte());
    } catch (const HeadlessStall&) {
    }
    return keys;
  }
  HeadlessHost* host = nullptr;
};

std::string Pattern(size_t length) {
  std::string text;
  for (size_t i = 0; i < length; ++i) text += static_cast<char>('!' + i % 94);
  return text;
}

// Equal, or where the keys first differ (a paste is too long to print).
testing::AssertionResult SameKeys(const std::string& got, const std::string& expected) {
  if (got == expected) return testing::AssertionSuccess();
  size_t i = 0;
  while (i < got.size() && i < expected.size() && got[i] == expected[i]) ++i;
  return testing::AssertionFailure() << got.size() << " key bytes instead of " << expected.size()
                                     << ", first difference at byte " << i;
}

std::string Repeat(const std::string& unit, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += unit;
  return out;
}

TEST_F(KeyQueueTest, EveryPastedKeyArrivesInOrder) {
  struct Case {
    const char* what;
    std::string typed;
    std::string keys;
  };
  const std::string f1 = "\x1bOP";   // F1: 00h 3Bh
  const std::string altX = "\x1bx";  // Alt-X: 00h 2Dh
  const Case cases[] = {
      {"300 bytes", Pattern(300), Pattern(300)},
      {"4000 bytes", Pattern(4000), Pattern(4000)},
      {"25000 bytes", Pattern(25000), Pattern(25000)},
      // Two terminal bytes per key: UTF-8 text (e acute is 82h).
      {"UTF-8 text", Repeat("\xC3\xA9", 1000), std::string(1000, '\x82')},
      // Two key bytes per key, from sequences of three and two bytes.
      {"function keys", Repeat(f1, 500), Repeat(std::string("\0\x3B", 2), 500)},
      {"Alt keys", Repeat(altX, 500), Repeat(std::string("\0\x2D", 2), 500)},
      // A bare Esc behind a full queue is resolved by its timeout, not lost.
      {"text then a bare Esc", Pattern(300) + "\x1b", Pattern(300) + "\x1b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host = &ResetHeadless();
    host->Type(c.typed);
    EXPECT_TRUE(SameKeys(ReadAllKeys(), c.keys));
    EXPECT_FALSE(host->InputLeft());
  }
}

TEST_F(KeyQueueTest, AFullQueueLeavesTheRestUnreadAndAWaitStillSleeps) {
  host->Type(Pattern(1000));
  std::string keys(1, static_cast<char>(ReadKeyByte()));
  // The queue is full; what did not fit is still waiting to be read.
  EXPECT_TRUE(host->InputLeft());
  // Unread input does not wake a wait that cannot take it: one sleep.
  const uint64_t before = host->now;
  const int sleeps = host->sleepCount;
  WaitMillis(100);
  EXPECT_EQ(host->now - before, 100'000u);
  EXPECT_EQ(host->sleepCount - sleeps, 1);
  EXPECT_TRUE(SameKeys(keys + ReadAllKeys(), Pattern(1000)));
}

}  // namespace
