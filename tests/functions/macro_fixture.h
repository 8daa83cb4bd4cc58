// Set-up for the macro tests: the line functions' PC (main screen drawn,
// COM1 open on an in-memory line, a scratch working folder, a hook at every
// wait) with the program's start values for the macro settings, and
// helpers for macros, keys typed one by one and beeps.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/functions/line_function_fixture.h"

inline std::string MacroText(const Text80& t) { return std::string(t.chars, t.chars + t.length); }
inline Text80 MacroOf(const std::string& bytes) {
  Text80 t;
  t.length = static_cast<uint8_t>(bytes.size());
  std::copy(bytes.begin(), bytes.end(), t.chars);
  return t;
}

using MacroSet = std::array<std::string, 10>;

class MacroTest : public LineFunctionTest {
 protected:
  // As at start-up without a macro file: the delay on, no file name.
  void SetUp() override {
    LineFunctionTest::SetUp();
    State.MacroDelayOn = 1;
    State.MacroFileName = Text80{};
  }

  // A function left waiting for keys that never come keeps its windows
  // open; their save buffers go back before the next case.
  static void CloseLeftWindows() {
    while (WindowCount > 0) CloseWindow();
  }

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

  // Error beeps so far (each starts with its high tone).
  int Beeps() const {
    return static_cast<int>(std::count_if(host->tones.begin(), host->tones.end(),
                                          [](const ToneEvent& t) { return t.hz == 880; }));
  }

  static MacroSet Macros() {
    MacroSet m;
    for (int i = 0; i < 10; ++i) m[i] = MacroText(State.Macros[i + 1]);
    return m;
  }
  static void SetMacros(const MacroSet& m) {
    for (int i = 0; i < 10; ++i) State.Macros[i + 1] = MacroOf(m[i]);
  }
};
