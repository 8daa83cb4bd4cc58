// Set-up for the information and help screen tests: the program entered
// as the main loop finds it (its own start values, with PORTLUX.MAC found
// in the folder, whose name the information screen shows), some traffic in
// the ASCII area so its cursor is not at the top left, and what a screen
// must leave behind when it closes. The tests read the window's cells at
// 0-based positions (kVideo), as the screens place their windows.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "ascii_area_expect.h"
#include "core/program_state.h"
#include "core/settings_files.h"
#include "core/traffic_windows.h"
#include "platform/headless/headless_host.h"
#include "platform/pc/video_memory.h"
#include "screen/console.h"
#include "tests/support/program_fixture.h"
#include "tests/support/screen_cells.h"

// A text padded with spaces to `width`, as a window row shows it.
inline std::string Padded(std::string text, size_t width) {
  text.resize(std::max(text.size(), width), ' ');
  return text;
}

class InfoHelpTest : public ProgramTest {
 protected:
  // Where the traffic written in SetUp left the ASCII cursor.
  static constexpr int kAsciiColumn = 6, kAsciiRow = 2;

  void SetUp() override {
    ProgramTest::SetUp();
    Put(kDefaultMacroFileName, "");  // ten empty macros
    Enter();
    ConsoleWriteText("first line\r\nhello");
  }

  // The console is back in the ASCII area where the traffic left it.
  static void ExpectAsciiAreaActive() { ExpectAsciiAreaLeftAt(kAsciiColumn, kAsciiRow); }

  // After a screen returned: the key that closed it in CurrentChar, the
  // key bytes it left for the main loop still queued, every cell it
  // covered put back, and traffic going on where it stopped.
  static void ExpectClosed(const std::string& before, uint8_t closingKey, const std::string& queued) {
    EXPECT_EQ(State.CurrentChar, closingKey);
    EXPECT_EQ(QueuedKeys(), queued);
    EXPECT_TRUE(kScreen.Bytes() == before) << "the screen under the window restored";
    ExpectAsciiAreaActive();
    ConsoleWriteChar('!');
    EXPECT_EQ(kVideo.Char(kAsciiWindow.left + kAsciiColumn - 2, kAsciiWindow.top + kAsciiRow - 2), '!');
  }
};
