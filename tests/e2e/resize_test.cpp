// A terminal too small for the screen (under 80 x 24): a request to enlarge
// it, and the full screen again once it is large enough.
#include "tests/e2e/portlux_fixture.h"

namespace {

// The request names the size it needs.
bool AsksToEnlarge(const VtermSession& term) {
  return term.ScreenContains("80 x 24");
}

TEST_F(PortluxE2e, StartedTooSmallAsksToEnlargeThenShowsTheScreen) {
  RunOptions options;
  options.cols = 60;
  options.rows = 20;
  ASSERT_TRUE(Start(options));
  ASSERT_TRUE(term_.WaitFor([&] { return AsksToEnlarge(term_); }, "a request to enlarge to 80 x 24"));

  term_.Resize(80, 26);
  ASSERT_TRUE(PassStartupDialog());
  EXPECT_TRUE(term_.WaitForText(1, 4, "╡Portlux V4.2╞"));
  EXPECT_TRUE(WaitForCount(kInColumn, "    0"));
}

TEST_F(PortluxE2e, ShrunkWhileRunningKeepsReceiving) {
  ASSERT_TRUE(StartToMainScreen());
  ASSERT_TRUE(WaitForLineOpen());

  term_.Resize(60, 20);
  ASSERT_TRUE(term_.WaitFor([&] { return AsksToEnlarge(term_); }, "a request to enlarge to 80 x 24"));
  line_.Write("Hi");
  ASSERT_TRUE(term_.WaitFor([&] { return !(line_.Termios().c_lflag & ICANON); }, "COM1 still open"));

  term_.Resize(80, 26);
  EXPECT_TRUE(term_.WaitForText(1, 4, "╡Portlux V4.2╞"));
  EXPECT_TRUE(WaitForCount(kInColumn, "    2"));
  EXPECT_TRUE(term_.WaitForText(2, 3, "Hi"));
  EXPECT_TRUE(term_.WaitForText(15, 3, "48 69 "));
}

}  // namespace
