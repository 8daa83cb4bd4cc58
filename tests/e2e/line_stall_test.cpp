// COM1's far side does not keep up with what the program sends: a far side
// that never reads does not hang the program (the bytes it does not take go
// nowhere after a second, and the status row counts them), and one that only
// reads slowly loses nothing.
#include <chrono>
#include <cstdio>
#include <regex>

#include "tests/e2e/portlux_fixture.h"

namespace {

// More than the kernel holds for a pty nobody reads (20 KiB on Linux), in
// pieces the key queue takes at once.
constexpr size_t kTotal = 30000;
constexpr size_t kPiece = 200;

class LineStallTest : public PortluxE2e {
 protected:
  static std::string Count(size_t n) {
    char text[8];
    std::snprintf(text, sizeof text, "%5zu", n);
    return text;
  }
  static std::string Piece(size_t at) {
    std::string piece;
    for (size_t i = 0; i < kPiece; ++i) piece += static_cast<char>('a' + (at + i) % 26);
    return piece;
  }
  // Types `piece` and waits until the Out count shows `total`; `whileWaiting`
  // runs at each look at the screen.
  testing::AssertionResult TypeAndWait(const std::string& piece, size_t total,
                                       const std::function<void()>& whileWaiting = [] {}) {
    term_.Type(piece);
    const std::string count = Count(total);
    return term_.WaitFor(
        [&] {
          whileWaiting();
          return term_.TextAt(13, kOutColumn, 5) == count;
        },
        "Out count " + count);
  }
  // The dropped bytes the status row counts; 0 when it names none.
  size_t DroppedOnStatusRow() const {
    static const std::regex kDropped("([0-9]+) unread bytes dropped");
    std::smatch m;
    const std::string row = term_.ScreenText(26);
    return std::regex_search(row, m, kDropped) ? std::stoul(m[1]) : 0;
  }
};

TEST_F(LineStallTest, AFarSideThatNeverReadsNeitherHangsTheProgramNorStopsEsc) {
  ASSERT_TRUE(StartToMainScreen());
  ASSERT_TRUE(WaitForLineOpen());

  std::string typed;
  for (size_t at = 0; at < kTotal; at += kPiece) {
    typed += Piece(at);
    ASSERT_TRUE(TypeAndWait(Piece(at), typed.size())) << "the program hangs in a send";
  }
  // Once the line is unheard, what is still queued leaves at the line's
  // pace and is counted as it goes, so the count is read when it has
  // stopped growing for longer than the last piece takes to leave.
  using Clock = std::chrono::steady_clock;
  size_t dropped = 0;
  auto changed = Clock::now();
  ASSERT_TRUE(term_.WaitFor(
      [&] {
        if (const size_t now = DroppedOnStatusRow(); now != dropped) {
          dropped = now;
          changed = Clock::now();
        }
        return dropped > 0 && Clock::now() - changed > std::chrono::seconds(3);
      },
      "the dropped count settled", std::chrono::seconds(30)));

  term_.Type("\x1b");
  ExitStatus status;
  ASSERT_TRUE(term_.WaitForExit(&status)) << "Esc did not end the program";
  EXPECT_TRUE(status.exited && status.code == 0) << testing::PrintToString(status);

  // Every byte either reached the far side, in order, or is counted.
  const std::string& received = LineReceived();
  EXPECT_EQ(received.size() + dropped, kTotal);
  EXPECT_TRUE(typed.starts_with(received)) << "the bytes that arrived are not the first ones typed";
}

TEST_F(LineStallTest, AFarSideThatReadsSlowlyLosesNothing) {
  ASSERT_TRUE(StartToMainScreen());
  ASSERT_TRUE(WaitForLineOpen());

  // The far side reads in bursts every 300 ms: the pty fills up between
  // them, and the program waits for it.
  using Clock = std::chrono::steady_clock;
  auto lastRead = Clock::now();
  auto slowReader = [&] {
    if (Clock::now() - lastRead < std::chrono::milliseconds(300)) return;
    LineReceived();
    lastRead = Clock::now();
  };
  std::string typed;
  for (size_t at = 0; at < kTotal; at += kPiece) {
    typed += Piece(at);
    ASSERT_TRUE(TypeAndWait(Piece(at), typed.size(), slowReader));
  }
  ASSERT_TRUE(WaitForLineBytes(typed));
  EXPECT_EQ(DroppedOnStatusRow(), 0u) << term_.ScreenText(26);
}

}  // namespace
