// Set-up for the operator functions that use the line (file transmit, DOS
// shell): a fresh headless PC whose host lets a test look at the program
// while it waits, a scratch working folder, the default settings, the main
// screen with some traffic in the ASCII area, and the line open.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ascii_area_expect.h"
#include "core/capture_file.h"
#include "core/line_access.h"
#include "core/main_screen.h"
#include "core/program_state.h"
#include "core/traffic_windows.h"
#include "platform/dos/dos_start.h"
#include "platform/dos/text_file.h"
#include "platform/headless/headless_host.h"
#include "platform/pc/machine.h"
#include "platform/pc/uart8250.h"
#include "platform/pc/video_memory.h"
#include "screen/console.h"
#include "screen/screen_primitives.h"
#include "screen/screen_roles.h"
#include "screen/window_stack.h"
#include "serial/serial_driver.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/screen_cells.h"

// A headless host with a hook at every sleep (a key wait, a delay, idle).
class WatchedHost : public HeadlessHost {
 public:
  std::function<void()> onSleep;
  void Sleep(uint64_t deadline, bool wakeOnInput, unsigned lineInterest) override {
    if (onSleep) onSleep();
    HeadlessHost::Sleep(deadline, wakeOnInput, lineInterest);
  }
};

class LineFunctionTest : public ::testing::Test {
 protected:
  WatchedHost* host = nullptr;
  MemoryLine* line = nullptr;
  // Where the traffic written in SetUp left the ASCII cursor.
  static constexpr int kAsciiColumn = 4, kAsciiRow = 2;

  void SetUp() override {
    ASSERT_TRUE(folder.Ok());
    folder.Enter();

    SerialDriverReset();
    host_ = std::make_unique<WatchedHost>();
    MachineReset(*host_, false);
    StartDos();
    UartSetLineTiming(false);
    host = host_.get();
    line = &host->lines[0];
    State = ProgramState{};
    SetDefaultSettings();
    ConsoleInit();
    ScreenStartup();
    InitWindows(kTextColour, 0);
    ClearViewport();
    DrawMainScreen();
    OpenLine();
    ConsoleWriteText("one\r\nrx!");
  }

  void TearDown() override {
    while (WindowCount > 0) CloseWindow();  // a case left waiting in a window
    if (FileIsOpen(State.CaptureFile)) CaptureClose();
    CloseLine();
  }

  static void SetDefaultSettings() {
    State.MacroFileName = MakeText<80>("PORTLUX.MAC");
    State.BaudRate = 1200;
    State.DataBits = 8;
    State.StopBits = 1;
    State.FilterAnd = 0xFF;
    State.MacroDelayOn = 0;
  }

  // A function run with `keys` typed now; false when it was left waiting
  // for a key after they ran out (its window is then still on the screen).
  bool Run(const std::function<void()>& function, const std::string& keys = "") {
    if (!keys.empty()) host->Type(keys);
    try {
      function();
      return true;
    } catch (const HeadlessStall&) {
      return false;
    }
  }

  std::string Sent() const { return std::string(line->sent.begin(), line->sent.end()); }
  bool Beeped() const {
    for (const ToneEvent& tone : host->tones)
      if (tone.hz != 0) return true;
    return false;
  }

  // The console is back in the ASCII area where the traffic left it.
  static void ExpectAsciiAreaActive(int column = kAsciiColumn, int row = kAsciiRow) {
    ExpectAsciiAreaLeftAt(column, row);
  }

  ScratchFolder folder;

 private:
  std::unique_ptr<WatchedHost> host_;
};
