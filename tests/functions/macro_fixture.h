// Set-up for the macro tests: the line functions' program (main screen
// drawn, COM1 open on an in-memory line, a scratch working folder, the
// program's start values: the delay on, no macro file), and keys typed one
// by one.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/functions/line_function_fixture.h"

class MacroTest : public LineFunctionTest {
 protected:
  // Runs `function` with the terminal bytes `keys` typed, each key
  // `spacingMs` after the one before (50 ms: Esc alone is told from a
  // sequence). True when it returned, false when it was left waiting for a
  // key after the keys ran out (its windows are then still on the screen to
  // be read).
  bool RunSpaced(const std::function<void()>& function, const std::vector<std::string>& keys,
                 uint64_t spacingMs = 50) {
    uint64_t at = host->now;
    for (const std::string& key : keys) host->TypeAt(at += spacingMs * 1000, key);
    return Run(function);
  }
};
