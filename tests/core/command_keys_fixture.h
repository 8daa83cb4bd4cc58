// The program core's fixture on a headless host that lets a test look at
// the program while it waits: a hook runs at every sleep (a key wait, a
// notice's pause, idle) and at every drawing of the screen.
#pragma once
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

#include "core_fixture.h"
#include "platform/dos/dos_start.h"
#include "platform/pc/machine.h"
#include "screen/screen_roles.h"
#include "screen/window_stack.h"

class HookedHost : public HeadlessHost {
 public:
  std::function<void()> onSleep;
  std::function<void()> onPresent;

  void Sleep(uint64_t deadline, bool wakeOnInput, unsigned lineInterest) override {
    if (onSleep) onSleep();
    HeadlessHost::Sleep(deadline, wakeOnInput, lineInterest);
  }
  void Present() override {
    HeadlessHost::Present();
    if (onPresent) onPresent();
  }
};

class CommandKeysTest : public CoreTest {
 protected:
  HookedHost* hooked = nullptr;

  void SetUp() override {
    CoreTest::SetUp();
    ResetHooked();
    Enter();
  }
  void TearDown() override {
    while (WindowCount > 0) CloseWindow();  // a case that failed inside a dialog
    CoreTest::TearDown();
  }

  // A fresh virtual PC wired to a fresh hooked host, and a fresh state.
  void ResetHooked() {
    while (WindowCount > 0) CloseWindow();  // left open by a case that waits
    ResetMachine();
    hooked_ = std::make_unique<HookedHost>();
    MachineReset(*hooked_, false);
    StartDos();
    UartSetLineTiming(false);
    hooked = hooked_.get();
    host = hooked;
    line = &host->lines[0];
  }
  void Enter() {
    CoreTest::Enter();
    InitWindows(kTextColour, 0);
  }

  // Types `keys` now and runs passes until `done` holds with every
  // scripted key taken and no window open.
  testing::AssertionResult Command(const std::string& keys, const std::function<bool()>& done) {
    host->Type(keys);
    if (RunUntil([&] { return !host->InputLeft() && WindowCount == 0 && done(); }))
      return testing::AssertionSuccess();
    return testing::AssertionFailure() << "the command did not finish";
  }
  // Keys for a dialog, each a millisecond after the one before, so that
  // the dialog waits (and the hooks run) before each.
  void TypeSpaced(const std::initializer_list<std::string>& keys) {
    uint64_t at = host->now;
    for (const std::string& k : keys) host->TypeAt(at += 1000, k);
  }

  static bool AreaBlank(int top) {
    for (int row = top; row < top + 10; ++row)
      if (kScreen.Text(3, row, 75) != std::string(75, ' ') || !kScreen.RunHasAttr(3, row, 75, kTextAttr))
        return false;
    return true;
  }

 private:
  std::unique_ptr<HookedHost> hooked_;
};
