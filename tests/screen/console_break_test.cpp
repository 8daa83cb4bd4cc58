// Ctrl-Break is noted at any time and acted on at the next output, key test
// or key read: the key queue is emptied, "^C" and a line end are written and
// the program stops with the break exit code.
#include <gtest/gtest.h>

#include <functional>

#include "platform/headless/headless_host.h"
#include "platform/pc/keyboard.h"
#include "screen/console.h"
#include "tests/support/screen_cells.h"

namespace {

constexpr int kBreakExitCode = 130;

TEST(ConsoleBreak, StopsAtTheNextOutputOrKeyAccess) {
  struct Case {
    const char* name;
    std::function<void()> call;
  };
  const Case cases[] = {
      {"ConsoleWriteChar", [] { ConsoleWriteChar('A'); }},
      {"ConsoleWrite", [] { ConsoleWrite(reinterpret_cast<const uint8_t*>("A"), 1); }},
      {"ConsoleWriteText", [] { ConsoleWriteText("A"); }},
      {"ConsoleKeyPressed", [] { ConsoleKeyPressed(); }},
      {"ConsoleReadKey", [] { ConsoleReadKey(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessHost& host = ResetHeadless();
    ConsoleInit();
    kVideo.Fill('.', 0x07);
    SetViewport(3, 2, 77, 11);
    ConsoleWriteText("ok");
    host.Type("xyz");
    ASSERT_EQ(ReadKeyByte(), 'x');  // "yz" now wait in the key queue

    NoteBreakFromSignal();
    try {
      c.call();
      ADD_FAILURE() << "did not stop";
    } catch (const ProgramExit& e) {
      EXPECT_EQ(e.code, kBreakExitCode);
    }
    EXPECT_EQ(kVideo.Text(2, 1, 5), "ok^C.");  // and not the A
    EXPECT_EQ(CursorColumn(), 1);
    EXPECT_EQ(CursorRow(), 2);
    EXPECT_FALSE(BreakPending());
    EXPECT_FALSE(KeyAvailable());
  }
}

}  // namespace
