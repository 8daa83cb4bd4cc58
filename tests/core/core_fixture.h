// Shared set-up for the program core's tests: a fresh headless PC, a fresh
// program state and a scratch working folder for the capture file. The
// tests read the screen at 1-based positions (kScreen), as the main
// screen's layout is described.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "core/capture_file.h"
#include "core/program_state.h"
#include "platform/dos/text_file.h"
#include "platform/headless/headless_host.h"
#include "platform/pc/uart8250.h"
#include "platform/pc/video_memory.h"
#include "program/main_loop.h"
#include "serial/serial_driver.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/screen_cells.h"

class CoreTest : public ::testing::Test {
 protected:
  HeadlessHost* host = nullptr;
  MemoryLine* line = nullptr;

  void SetUp() override {
    ResetMachine();
    ASSERT_TRUE(folder.Ok());
    folder.Enter();
  }

  void TearDown() override {
    if (FileIsOpen(State.CaptureFile)) CaptureClose();
  }

  // A fresh virtual PC (line timing off: each key test delivers one
  // received byte) and a fresh program state.
  void ResetMachine() {
    if (FileIsOpen(State.CaptureFile)) CaptureClose();
    SerialDriverReset();
    host = &ResetHeadless();
    line = &host->lines[0];
    UartSetLineTiming(false);
    State = ProgramState{};
  }

  // The program as the loop finds it: the start-up dialog confirmed with
  // Enter on each of its six fields, main screen drawn, line open.
  void Enter() {
    host->Type(kConfirmStartupDialog);
    EnterProgram();
  }
  static constexpr const char* kConfirmStartupDialog = "\r\r\r\r\r\r";

  // Passes of the main loop until `done` holds (at most `limit` passes).
  bool RunUntil(const std::function<bool()>& done, int limit = 10000) {
    for (int i = 0; i < limit && !done(); ++i) MainLoopPass();
    return done();
  }
  // Passes until `count` more bytes were received and shown.
  void Receive(const std::string& bytes) {
    int16_t target = static_cast<int16_t>(State.InCount + static_cast<int>(bytes.size()));
    line->Give(bytes);
    ASSERT_TRUE(RunUntil([&] { return State.InCount == target; }));
  }

  std::string CaptureContents() const { return Get(folder / kCaptureFileName); }
  std::string Sent() const { return std::string(line->sent.begin(), line->sent.end()); }

  ScratchFolder folder;
};
