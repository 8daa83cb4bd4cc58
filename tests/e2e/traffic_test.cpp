// Traffic end to end: bytes from the far end of COM1 on the screen, typed
// keys on the line.
#include "tests/e2e/portlux_fixture.h"

namespace {

// With the line timing lifted and with it in force (unset: the default, here
// at the default 1200 baud).
class ReceiveTest : public PortluxE2e, public testing::WithParamInterface<const char*> {};

TEST_P(ReceiveTest, ReceivedBytesShowInBothAreas) {
  RunOptions options;
  options.timing = GetParam();
  ASSERT_TRUE(StartToMainScreen(options));
  ASSERT_TRUE(WaitForLineOpen());

  line_.Write("Hi");
  ASSERT_TRUE(WaitForCount(kInColumn, "    2"));
  EXPECT_TRUE(term_.WaitForText(2, 3, "Hi"));
  EXPECT_TRUE(term_.WaitForText(15, 3, "48 69 "));
  EXPECT_EQ(term_.TextAt(13, kOutColumn, 5), "    0");
  for (auto [row, col] : {std::pair{2, 3}, {2, 4}, {15, 3}, {15, 4}, {15, 6}, {15, 7}}) {
    const Cell cell = term_.CellAt(row, col);
    EXPECT_EQ(cell.fg.pc, kWhite) << "row " << row << " column " << col << ": "
                                  << testing::PrintToString(cell.fg);
    EXPECT_EQ(cell.bg.pc, kBlack) << "row " << row << " column " << col << ": "
                                  << testing::PrintToString(cell.bg);
  }
  // The terminal cursor is the ASCII area's, after the two characters.
  EXPECT_TRUE(term_.WaitFor([&] { return term_.CursorAt() == std::pair{2, 5}; },
                            "the cursor at row 2, column 5"));
}

INSTANTIATE_TEST_SUITE_P(LineTiming, ReceiveTest, testing::Values("off", ""),
                         [](const testing::TestParamInfo<const char*>& param) {
                           return std::string(param.param).empty() ? "TimingOn" : "TimingOff";
                         });

// A pty has no hardware to time it: reception follows the programmed rate,
// 1200 baud 8N1 = 120 characters a second.
TEST_F(PortluxE2e, LineTimingPacesReception) {
  RunOptions options;
  options.timing = "";
  ASSERT_TRUE(StartToMainScreen(options));
  ASSERT_TRUE(WaitForLineOpen());

  const auto start = std::chrono::steady_clock::now();
  line_.Write(std::string(60, 'u'));
  ASSERT_TRUE(WaitForCount(kInColumn, "   60"));
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  EXPECT_GE(elapsed.count(), 400) << "60 characters at 1200 baud take 500 ms";
}

TEST_F(PortluxE2e, TypedKeysGoToTheLine) {
  ASSERT_TRUE(StartToMainScreen());
  ASSERT_TRUE(WaitForLineOpen());

  // Ctrl-C, Ctrl-Z and Ctrl-\ are bytes for the far end, not signals.
  term_.Type("a\x03\x1a\x1c");
  ASSERT_TRUE(WaitForLineBytes("a\x03\x1a\x1c"));
  EXPECT_TRUE(WaitForCount(kOutColumn, "    4"));
  EXPECT_EQ(term_.TextAt(13, kInColumn, 5), "    0");
  // Echo is off: nothing of it on the screen.
  EXPECT_EQ(term_.TextAt(2, 3, 4), "    ") << term_.Dump();
  EXPECT_EQ(term_.TextAt(15, 3, 12), std::string(12, ' ')) << term_.Dump();
}

TEST_F(PortluxE2e, LoopbackReturnsTypedKey) {
  RunOptions options;
  options.com1 = "loopback";
  ASSERT_TRUE(StartToMainScreen(options));

  term_.Type("z");
  ASSERT_TRUE(WaitForCount(kOutColumn, "    1"));
  ASSERT_TRUE(WaitForCount(kInColumn, "    1"));
  EXPECT_TRUE(term_.WaitForText(2, 3, "z "));
  EXPECT_TRUE(term_.WaitForText(15, 3, "7A "));
  EXPECT_EQ(term_.CellAt(2, 3).fg.pc, kWhite) << "shown as received, not echoed";
}

}  // namespace
