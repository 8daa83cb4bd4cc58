/*
 * Runs the program's own code against the headless host. Keys and line bytes are queued first,
 * then the code consumes them until a condition holds or HeadlessStall ends the wait.
 * ResetMachine() sets `host` and `line`, so it comes before whatever uses them; SetUp() calls it
 * for each test.
 */
#include "tests/support/program_fixture.h"

#include <algorithm>

#include "core/capture_file.h"
#include "program/main_loop.h"
#include "core/program_state.h"
#include "platform/pc/uart8250.h"
#include "platform/dos/text_file.h"
#include "screen/console.h"
#include "screen/window_stack.h"
#include "serial/serial_driver.h"
#include "tests/support/counted_texts.h"

void ProgramTest::SetUp() {
  ASSERT_TRUE(folder.Ok());
  folder.Enter();
  ResetMachine();
}

void ProgramTest::TearDown() {
  CloseLeftWindows();
  if (FileIsOpen(State.CaptureFile)) CaptureClose();
  SerialDriverReset();
}

void ProgramTest::ResetMachine(bool mono) {
  CloseLeftWindows();
  // The handle of the capture file lives in State, so the file is closed before State is replaced
  // below.
  if (FileIsOpen(State.CaptureFile)) CaptureClose();
  SerialDriverReset();
  host = &ResetHeadless(mono);
  line = &host->lines[0];
  UartSetLineTiming(false);
  State = ProgramState{};
}

void ProgramTest::Enter() {
  host->Type(kConfirmStartupDialog);
  EnterProgram();
}

bool ProgramTest::RunUntil(const std::function<bool()>& done, int limit) {
  // `done` is tested before each pass, so a condition that already holds costs none, and once more
  // below, so the last allowed pass counts too.
  for (int i = 0; i < limit && !done(); ++i) MainLoopPass();
  return done();
}

void ProgramTest::Receive(const std::string& bytes) {
  // Taken before the bytes are given: with InCount at 5 and three bytes, the wait ends when
  // InCount is exactly 8.
  const auto target = static_cast<int16_t>(State.InCount + static_cast<int>(bytes.size()));
  line->Give(bytes);
  ASSERT_TRUE(RunUntil([&] { return State.InCount == target; }));
}

bool ProgramTest::Run(const std::function<void()>& function, const std::string& keys) {
  if (!keys.empty()) host->Type(keys);
  try {
    function();
    return true;
  } catch (const HeadlessStall&) {
    return false;
  }
}

std::string ProgramTest::Sent() const {
  // Bytes still gathered go out to the line first, or `sent` would lack them.
  UartsWriteGathered(host->now);
  return std::string(line->sent.begin(), line->sent.end());
}

std::string ProgramTest::CaptureContents() const { return Get(folder / kCaptureFileName); }

int ProgramTest::Beeps() const {
  return static_cast<int>(
      std::count_if(host->tones.begin(), host->tones.end(), [](const ToneEvent& t) { return t.hz == 880; }));
}

std::string ProgramTest::QueuedKeys() {
  std::string keys;
  try {
    while (ConsoleKeyPressed()) keys += static_cast<char>(ConsoleReadKey());
  } catch (const HeadlessStall&) {
  }
  // Reached through a false key test or a stall; the keys read before either are kept.
  return keys;
}

void ProgramTest::CloseLeftWindows() {
  while (WindowCount > 0) CloseWindow();
}

std::array<std::string, 6> ProgramTest::ConfigTexts() {
  std::array<std::string, 6> texts;
  for (int i = 0; i < 6; ++i) texts[i] = StringOf(State.ConfigLines[i + 1]);
  return texts;
}

MacroSet ProgramTest::Macros() {
  MacroSet texts;
  for (int i = 0; i < 10; ++i) texts[i] = StringOf(State.Macros[i + 1]);
  return texts;
}

void ProgramTest::SetMacros(const MacroSet& macros) {
  // TextOf cuts at 80, so a macro of 90 bytes comes back from Macros() with its first 80.
  for (int i = 0; i < 10; ++i) State.Macros[i + 1] = TextOf<80>(macros[i]);
}
