// Set-up for the information and help screen tests: a fresh headless PC
// with the main screen drawn and the default settings, some traffic in the
// ASCII area so its cursor is not at the top left, and helpers that run a
// screen up to the key read it waits at. The tests read the window's cells
// at 0-based positions (kVideo), as the screens place their windows.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>

#include "ascii_area_expect.h"
#include "core/main_screen.h"
#include "core/program_state.h"
#include "core/traffic_windows.h"
#include "platform/headless/headless_host.h"
#include "platform/pc/video_memory.h"
#include "screen/console.h"
#include "screen/screen_primitives.h"
#include "screen/screen_roles.h"
#include "screen/window_stack.h"
#include "tests/support/screen_cells.h"

// A text padded with spaces to `width`, as a window row shows it.
inline std::string Padded(std::string text, size_t width) {
  text.resize(std::max(text.size(), width), ' ');
  return text;
}

class InfoHelpTest : public ::testing::Test {
 protected:
  HeadlessHost* host = nullptr;
  // Where the traffic written in SetUp left the ASCII cursor.
  static constexpr int kAsciiColumn = 6, kAsciiRow = 2;

  void SetUp() override {
    CloseLeftWindows();
    host = &ResetHeadless();
    ConsoleInit();
    ScreenStartup();
    State = ProgramState{};
    SetDefaultSettings();
    InitWindows(kTextColour, 0);
    ClearViewport();
    DrawMainScreen();
    ConsoleWriteText("first line\r\nhello");
  }

  void TearDown() override { CloseLeftWindows(); }

  // A screen left waiting for a key keeps its window open; its save
  // buffer goes back before the next case.
  static void CloseLeftWindows() {
    while (WindowCount > 0) CloseWindow();
  }

  // The settings as the program starts without a settings file.
  static void SetDefaultSettings() {
    State.MacroFileName = MakeText<80>("PORTLUX.MAC");
    State.PortIndex = 0;
    State.BaudRate = 1200;
    State.DataBits = 8;
    State.Parity = 0;
    State.StopBits = 1;
    State.CharDelayMs = 0;
    State.FilterAnd = 0xFF;
    State.FilterOr = 0x00;
    State.FilterXor = 0x00;
    State.MacroDelayOn = 1;
    State.CaptureOn = 0;
  }

  // Runs `screen` with `keys` typed; true when it returned, false when it
  // was left waiting for a key after the keys ran out (its window is then
  // still on the screen to be read).
  static bool RunWithKeys(HeadlessHost& h, const std::function<void()>& screen,
                          const std::string& keys) {
    if (!keys.empty()) h.Type(keys);
    try {
      screen();
      return true;
    } catch (const HeadlessStall&) {
      return false;
    }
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

  // The key bytes still queued for the main loop (the key test sleeps
  // when nothing happens, which the headless host reports as a stall once
  // no input is left).
  static std::string QueuedKeys() {
    std::string keys;
    try {
      while (ConsoleKeyPressed()) keys += static_cast<char>(ConsoleReadKey());
    } catch (const HeadlessStall&) {
    }
    return keys;
  }
};
