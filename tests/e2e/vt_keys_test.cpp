// The keys through the real terminal to the far end of COM1: with
// PORTLUX_KEYS=vt each key arrives as an xterm sends it, Esc included, the
// status row names the mode and its exit key, Alt-H still opens the help and
// Alt-Q ends the program with the terminal and the line given back; without
// it the same keys arrive as the PC mode's codes.
#include <cstdio>
#include <string>

#include "tests/e2e/portlux_fixture.h"

namespace {

constexpr int kStatusRow = 26;
constexpr const char* kVtKeysNamed = "vt keys, Alt-Q exits";

struct KeyRow {
  const char* name;
  std::string typed;  // what the terminal sends
  std::string vt;     // what the line receives with the vt keys
  std::string pc;     // and without them
};

const KeyRow kKeys[] = {
    {"Up", "\x1b[A", "\x1b[A", "H"},
    {"Down, application mode", "\x1bOB", "\x1b[B", "P"},
    {"Right", "\x1b[C", "\x1b[C", "M"},
    {"Left", "\x1b[D", "\x1b[D", "K"},
    {"Home", "\x1b[1~", "\x1b[H", "G"},
    {"End", "\x1b[F", "\x1b[F", "O"},
    {"Ins", "\x1b[2~", "\x1b[2~", "R"},
    {"Del", "\x1b[3~", "\x1b[3~", "S"},
    {"PgUp", "\x1b[5~", "\x1b[5~", "I"},
    {"PgDn", "\x1b[6~", "\x1b[6~", "Q"},
    {"F1", "\x1bOP", "\x1bOP", ";"},
    {"F4", "\x1bOS", "\x1bOS", ">"},
    {"F5", "\x1b[15~", "\x1b[15~", "?"},
    {"F12", "\x1b[24~", "\x1b[24~", "\x86"},
    {"Ctrl-Right", "\x1b[1;5C", "\x1b[1;5C", "t"},
    {"Shift-F3", "\x1b[1;2R", "\x1b[1;2R", "V"},
    {"Ctrl-Del", "\x1b[3;5~", "\x1b[3;5~", "\x93"},
    {"Shift-Tab", "\x1b[Z", "\x1b[Z", "\x0F"},
    {"Backspace", "\x7f", "\x7f", "\x08"},
    {"Alt-b", "\x1b" "b", "\x1b" "b", "0"},
    {"text", "ls -l\r", "ls -l\r", "ls -l\r"},
};

class KeysE2e : public PortluxE2e {
 protected:
  // Types every key of the table, one at a time, and checks that the line
  // got its bytes; the Out count counts each byte.
  void TypeTheTable(bool vt) {
    std::string expected;
    for (const KeyRow& key : kKeys) {
      SCOPED_TRACE(key.name);
      term_.Type(key.typed);
      expected += vt ? key.vt : key.pc;
      ASSERT_TRUE(WaitForLineBytes(expected));
    }
    ASSERT_TRUE(WaitForCount(kOutColumn, Count(expected.size()).c_str()));
  }
  static std::string Count(size_t n) {
    char text[8];
    std::snprintf(text, sizeof text, "%5zu", n);
    return text;
  }
};

TEST_F(KeysE2e, TheVtKeysSendWhatAnXtermSends) {
  RunOptions options;
  options.env = {"PORTLUX_KEYS=vt"};
  ASSERT_TRUE(StartToMainScreen(options));
  ASSERT_TRUE(WaitForLineOpen());
  ASSERT_TRUE(term_.WaitForText(kStatusRow, 1, kVtKeysNamed));
  TypeTheTable(true);

  // Esc alone reaches the line, and the program goes on.
  const std::string before = LineReceived();
  term_.Type("\x1b");
  ASSERT_TRUE(WaitForLineBytes(before + "\x1b"));
  ASSERT_TRUE(WaitForCount(kOutColumn, Count(before.size() + 1).c_str()));

  // Alt-H is still the help; its pages are turned by any key, none sent.
  term_.Type("\x1bh");
  ASSERT_TRUE(term_.WaitForText(1, 34, " Portlux Help "));
  term_.Type("xyz");
  ASSERT_TRUE(MainScreenDrawn());
  term_.Type("\x1b[A");
  ASSERT_TRUE(WaitForLineBytes(before + "\x1b\x1b[A")) << "the help's keys were not sent";

  term_.Type("\x1bq");
  ExitStatus status;
  ASSERT_TRUE(term_.WaitForExit(&status));
  EXPECT_TRUE(status.exited && status.code == 0) << testing::PrintToString(status);
  ExpectTerminalRestored();
  ExpectLineReleased();
}

TEST_F(KeysE2e, WithoutThemTheKeysSendThePcCodes) {
  ASSERT_TRUE(StartToMainScreen());
  ASSERT_TRUE(WaitForLineOpen());
  TypeTheTable(false);
  EXPECT_FALSE(term_.ScreenText(kStatusRow).starts_with(kVtKeysNamed));
}

}  // namespace
