// The program on a fresh headless PC, for the tests of the program's own
// code: the headless host (whose hooks let a test look at the program
// while it waits), the line untimed so that each key test delivers one
// received byte, and a scratch working folder for the program's files.
//
// Enter() runs the program's entry sequence with the start-up dialog
// confirmed field by field: every value of the program state is the one
// the program starts with (from the settings and macro files only when a
// test put them in the folder first), the main screen is drawn and the
// line is open, as the main loop finds them.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/headless/headless_host.h"
#include "tests/support/scratch_folder.h"

using MacroSet = std::array<std::string, 10>;

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A fresh virtual PC (colour or monochrome) and a fresh program state,
  // with nothing left open of a case before.
  void ResetMachine(bool mono = false);
  // The program as the main loop finds it.
  void Enter();
  static constexpr const char* kConfirmStartupDialog = "\r\r\r\r\r\r";

  // Passes of the main loop until `done` holds (at most `limit` passes).
  bool RunUntil(const std::function<bool()>& done, int limit = 10000);
  // Passes until `bytes` were received and shown.
  void Receive(const std::string& bytes);
  // `function` (a dialog, a screen) run with `keys` typed now; false when
  // it was left waiting for a key after they ran out (its window is then
  // still on the screen to be read).
  bool Run(const std::function<void()>& function, const std::string& keys = "");

  // What the program sent on COM1 once it waits next (bytes handed on in
  // one turn leave together then), and what the capture file holds.
  std::string Sent() const;
  std::string CaptureContents() const;
  // Error beeps so far (each starts with its high tone).
  int Beeps() const;
  // The key bytes still queued for the main loop (the key test sleeps
  // when nothing happens, which the headless host reports as a stall once
  // no input is left).
  static std::string QueuedKeys();
  // A case left waiting in a window keeps it open; its save buffer goes
  // back before the next one.
  static void CloseLeftWindows();

  // ConfigLines [1..6] and Macros [1..10] as strings.
  static std::array<std::string, 6> ConfigTexts();
  static MacroSet Macros();
  static void SetMacros(const MacroSet& macros);

  HeadlessHost* host = nullptr;
  MemoryLine* line = nullptr;  // COM1's
  ScratchFolder folder;
};
