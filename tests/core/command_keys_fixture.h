// The command keys' fixture: the program entered as the main loop finds
// it, and helpers that type a command and run the loop until it is done.
#pragma once
#include <functional>
#include <initializer_list>
#include <string>

#include "core/program_state.h"
#include "platform/dos/dos_start.h"
#include "platform/pc/machine.h"
#include "screen/screen_roles.h"
#include "screen/window_stack.h"
#include "tests/support/program_fixture.h"
#include "tests/support/screen_cells.h"

class CommandKeysTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    Enter();
  }
  void Enter() {
    ProgramTest::Enter();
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
};
