// Set-up for the operator functions that use the line (file transmit, DOS
// shell, macros): the program entered as the main loop finds it (its own
// start values, the line open), with some traffic in the ASCII area.
#pragma once
#include <gtest/gtest.h>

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
#include "tests/support/program_fixture.h"

class LineFunctionTest : public ProgramTest {
 protected:
  // Where the traffic written in SetUp left the ASCII cursor.
  static constexpr int kAsciiColumn = 4, kAsciiRow = 2;

  void SetUp() override {
    ProgramTest::SetUp();
    Enter();
    ConsoleWriteText("one\r\nrx!");
  }

  bool Beeped() const {
    for (const ToneEvent& tone : host->tones)
      if (tone.hz != 0) return true;
    return false;
  }

  // The console is back in the ASCII area where the traffic left it.
  static void ExpectAsciiAreaActive(int column = kAsciiColumn, int row = kAsciiRow) {
    ExpectAsciiAreaLeftAt(column, row);
  }
};
