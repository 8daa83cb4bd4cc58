// File transmit through the real terminal: Alt-T, a name typed in small
// letters, and the file's bytes on COM1 at the pace of the character delay.
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/portlux_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

class TransmitE2e : public PortluxE2e {
 protected:
  // The settings the start-up dialog offers: COM1 9600 8N1, a character
  // delay of `delayMs`.
  void WriteSettings(int delayMs) {
    std::ofstream(dir_ + "/PORTLUX.CFG", std::ios::binary)
        << "1\r\n9600\r\n8\r\nN\r\n1\r\n" << delayMs << "\r\n";
  }
};

TEST_F(TransmitE2e, ALowerCaseNameSendsTheFileAtTheCharacterDelay) {
  constexpr int kDelayMs = 100;
  const std::string file = "Hello\r\n!";
  std::ofstream(dir_ + "/notes.txt", std::ios::binary) << file;
  WriteSettings(kDelayMs);
  ASSERT_TRUE(StartToMainScreen());
  ASSERT_TRUE(WaitForLineOpen());
  std::vector<std::string> before;
  for (int row = 1; row <= 25; ++row) before.push_back(term_.ScreenText(row));

  term_.Type("\x1bt");  // Alt-T
  ASSERT_TRUE(term_.WaitForText(11, 34, " Transmit File "));
  ASSERT_TRUE(term_.WaitForText(12, 2, " File to transmit (ESC to exit): "));
  term_.Type("notes.txt");
  ASSERT_TRUE(term_.WaitForText(12, 35, "NOTES.TXT"));
  term_.Type("\r");

  // When each byte was seen on the line (to within the 20 ms the session
  // waits between looks).
  std::vector<Clock::time_point> arrived;
  ASSERT_TRUE(term_.WaitFor(
      [&] {
        LineReceived();
        while (arrived.size() < received_.size()) arrived.push_back(Clock::now());
        return received_.size() >= file.size();
      },
      "the file's bytes on COM1"));
  EXPECT_EQ(received_, file);
  for (size_t i = 1; i < arrived.size(); ++i) {
    const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(arrived[i] - arrived[i - 1]);
    EXPECT_GE(gap.count(), kDelayMs - 30) << "byte " << i << " came too soon";
  }
  const auto span = std::chrono::duration_cast<std::chrono::milliseconds>(arrived.back() - arrived.front());
  EXPECT_GE(span.count(), (static_cast<long>(file.size()) - 1) * kDelayMs * 9 / 10);
  EXPECT_TRUE(WaitForCount(kOutColumn, "    8"));
  // The window is gone: the screen is as it was but for the Out count.
  for (int row = 1; row <= 25; ++row) {
    if (row == 13) continue;
    EXPECT_EQ(term_.ScreenText(row), before[static_cast<size_t>(row - 1)]) << "row " << row;
  }
  EXPECT_EQ(term_.TextAt(13, 1, 56), kStatusKeys);
}

}  // namespace
