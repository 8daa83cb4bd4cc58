// The macro keys on the headless host: the key-code reference, the number
// prompt and the editor of DefineMacro, the list of DisplayMacros, and
// SendMacro in both modes with the bytes on the line timed by the fake
// clock.
#include "functions/macro_keys.h"

#include <string>
#include <vector>

#include "core/capture_file.h"
#include "core/line_access.h"
#include "core/program_state.h"
#include "core/status_counts.h"
#include "serial/serial_driver.h"
#include "tests/functions/macro_fixture.h"
#include "tests/support/counted_texts.h"
#include "tests/support/screen_cells.h"

namespace {

using namespace std::string_literals;

// Terminal bytes of the keys the editor tests type.
const std::string kF1 = "\x1bOP";         // 00h 3Bh
const std::string kF6 = "\x1b[17~";       // 00h 40h, whose code reads as "@"
const std::string kF10 = "\x1b[21~";      // 00h 44h
const std::string kCtrlEnd = "\x1b[1;5F";  // 00h 75h
const std::string kBackspace = "\x7f";    // 08h
const std::string kEsc = "\x1b";

std::string Row(int k) {
  const KeyCodeRow& row = KeyCodeTable[k - 1];
  return std::string(row.chars, row.chars + row.length);
}

// What reaches the program from the line from now on, as the main loop
// would take it: the bytes left in the receive buffer and those the line
// still holds.
std::string ReceivedLater() {
  std::string rest;
  for (int i = 0; i < 10; ++i) {
    ConsoleDelay(1);
    while (CharReady(0)) rest += static_cast<char>(ReceiveByte());
  }
  return rest;
}

std::vector<std::string> Keys(std::initializer_list<std::string> keys) { return keys; }

TEST(KeyCodeTable, NineteenRowsOf76CharactersLaidOutByGroup) {
  for (int k = 1; k <= kKeyCodeRows; ++k) EXPECT_EQ(KeyCodeTable[k - 1].length, 76) << "row " << k;
  EXPECT_EQ(Row(1), "      Extended ASCII Codes (in decimal; /=shifted, ^=Control, @=Alt)        ");
  EXPECT_EQ(Row(2), "Key  Codes  Key  Codes   Key  Codes   Key  Codes    Key  Codes    Key  Codes");
  EXPECT_EQ(Row(3), " @Q  0  16   @K  0  37    F9  0  67   /F6  0  89    @F3  0 106     @4  0 123");
  // The longest names fill their fields; the last groups of rows 13-19
  // are empty.
  EXPECT_EQ(Row(11), " @O  0  24   @M  0  50  DArw  0  80   ^F4  0  97 ^PrtSc  0 114     @=  0 131");
  EXPECT_EQ(Row(13), " @A  0  30   F2  0  60   Ins  0  82   ^F6  0  99  ^RArw  0 116" + std::string(14, ' '));
  EXPECT_EQ(Row(19), " @J  0  36   F8  0  66   /F5  0  88   @F2  0 105     @3  0 122" + std::string(14, ' '));
}

struct EditCase {
  const char* what;
  std::string before;
  std::vector<std::string> keys;  // typed into the editor, Ctrl-End after them
  std::string after;
  int beeps;
};

// Keys typed as a person types into a full macro: each after the beep of
// the one before has ended.
constexpr uint64_t kTypedPaceMs = 300;

TEST_F(MacroTest, TheEditorStoresKeysAsBytesUpTo76AndAnExtendedKeyPast) {
  const std::string a75(75, 'a'), a76(76, 'a');
  const EditCase cases[] = {
      {"at 76 bytes every key beeps", a76, {"b", "\r", kF1}, a76, 3},
      {"at 75 bytes an extended key still fits", a75, {kF1, "b", kF6}, a75 + "\x00\x3B"s, 2},
      {"Ctrl-End on an untouched macro leaves it", "keep", {}, "keep", 0},
      {"Backspace on an empty macro beeps", "", {kBackspace}, "", 1},
      {"one Backspace takes an extended key's code", "a", {kF1, kBackspace}, "a\x00"s, 0},
      {"a second takes its 00h", "a", {kF1, kBackspace, kBackspace}, "a", 0},
      {"Esc, Enter, Tab and Ctrl-A are bytes", "", {kEsc, "\r", "\t", "\x01"}, "\x1b\r\t\x01", 0},
      {"@ is stored as itself", "x", {"@"}, "x@", 0},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.what);
    State.Macros[1] = TextOf<80>(c.before);
    std::vector<std::string> keys = {"1", "\r"};
    keys.insert(keys.end(), c.keys.begin(), c.keys.end());
    keys.push_back(kCtrlEnd);
    const int beepsBefore = Beeps();
    ASSERT_TRUE(RunSpaced(DefineMacro, keys, kTypedPaceMs));
    EXPECT_EQ(StringOf(State.Macros[1]), c.after);
    EXPECT_EQ(Beeps() - beepsBefore, c.beeps);
    EXPECT_EQ(WindowCount, 0);
  }
}

struct BurstCase {
  const char* what;
  std::string before;
  std::string paste;  // arrives at once, Ctrl-End right behind it
  std::string after;
};

// A paste is a burst of keys: those the editor refuses cost one beep in
// all, so Ctrl-End behind 2000 pasted characters is answered at once (on
// the fake clock: one beep's 180 ms, where a beep a key took 346 s).
TEST_F(MacroTest, APasteIntoTheEditorBeepsOnceAndCtrlEndIsAnsweredAtOnce) {
  std::string text;
  for (int i = 0; i < 2000; ++i) text += static_cast<char>('!' + i * 7 % 94);
  const BurstCase cases[] = {
      {"2000 characters into an empty macro", "", text, text.substr(0, kMacroEditLimit)},
      {"300 Backspaces into a macro of 2 bytes", "ab", std::string(300, '\x7f'), ""},
  };
  for (const BurstCase& c : cases) {
    SCOPED_TRACE(c.what);
    State.Macros[1] = TextOf<80>(c.before);
    const int beepsBefore = Beeps();
    host->TypeAt(host->now + 50000, "1");
    host->TypeAt(host->now + 100000, "\r");
    const uint64_t pastedAt = host->now + 150000;
    host->TypeAt(pastedAt, c.paste + kCtrlEnd);
    ASSERT_TRUE(Run(DefineMacro)) << "Ctrl-End ends the editor";
    EXPECT_LT(host->now - pastedAt, 1000000u) << "fake time from the paste to Ctrl-End's answer";
    EXPECT_EQ(StringOf(State.Macros[1]), c.after);
    EXPECT_EQ(Beeps() - beepsBefore, 1);
    EXPECT_EQ(WindowCount, 0);
  }
}

// The editor's screen while it waits: the key codes below, the help line,
// the text as stored (control bytes and 00h as their glyphs, a removed
// byte blanked) and the cursor just after it.
TEST_F(MacroTest, TheEditorShowsTheTextAsStoredOverTheKeyCodes) {
  State.Macros[7] = TextOf<80>("ab");
  ASSERT_FALSE(RunSpaced(DefineMacro, Keys({"7", "\r", "@", "\x01", kF1, kBackspace})));
  ASSERT_EQ(WindowCount, 2);
  EXPECT_EQ(StringOf(State.Macros[7]), "ab@\x01\x00"s);

  EXPECT_NE(kScreen.Text(1, 1, 80).find(" Macro Define/Change "), std::string::npos);
  EXPECT_EQ(kScreen.Text(2, 2, 78),
            " Macro #7   Backspace in macro: @    Ctl-A: Pause 1 second    Ctl-End: Exit" + std::string(3, ' '));
  EXPECT_EQ(kScreen.Text(2, 3, 6), "ab@\x01\x00 "s);
  for (int c = 2; c <= 6; ++c) EXPECT_EQ(kScreen.Attr(c, 3), kFrameAttr) << "column " << c;
  EXPECT_EQ(Console.left, 2);
  EXPECT_EQ(Console.top, 2);
  EXPECT_EQ(CursorColumn(), 6) << "just after the text";
  EXPECT_EQ(CursorRow(), 2);

  for (int k = 1; k <= kKeyCodeRows; ++k) {
    EXPECT_EQ(kScreen.Text(3, k + 5, 76), Row(k)) << "row " << k;
    EXPECT_EQ(kScreen.Attr(3, k + 5), kTextAttr);
  }
  EXPECT_EQ(kScreen.Char(1, 5), 0xC9) << "the key codes in a double frame";
  EXPECT_EQ(kScreen.Char(80, 25), 0xBC);
}

struct NumberCase {
  const char* what;
  std::vector<std::string> keys;
  const char* header;  // the editor's first row, or nullptr: still asking
};

TEST_F(MacroTest, TheNumberPromptAsksAgainUntil1To10) {
  const NumberCase cases[] = {
      {"0, 11, 00 and an empty field ask again", {"0", "\r", "1", "1", "\r", "0", "0", "\r", "\r"}, nullptr},
      {"05 is macro 5", {"0", "5", "\r"}, " Macro #5 "},
      {"10 is macro 10", {"1", "0", "\r"}, " Macro #10 "},
      {"Tab ends the field like Enter", {"1", "1", "\r", "3", "\t"}, " Macro #3 "},
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(c.what);
    CloseLeftWindows();
    ASSERT_FALSE(RunSpaced(DefineMacro, c.keys));
    ASSERT_EQ(WindowCount, 2);
    if (c.header == nullptr) {
      EXPECT_EQ(kScreen.Text(2, 2, 48), " Define/change which macro (1-10, ESC to exit)? ");
      EXPECT_EQ(kScreen.Text(50, 2, 2), "  ") << "the field runs again, empty";
      EXPECT_EQ(kScreen.Attr(50, 2), kFieldAttr);
    } else {
      EXPECT_EQ(kScreen.Text(2, 2, static_cast<int>(std::string(c.header).size())), c.header);
    }
  }
}

TEST_F(MacroTest, EscAtTheNumberPromptClosesBothWindows) {
  State.Macros[1] = TextOf<80>("keep");
  const std::string before = kScreen.Bytes();
  ASSERT_TRUE(RunSpaced(DefineMacro, Keys({"0", "\r", "1", kEsc})));
  EXPECT_EQ(WindowCount, 0);
  EXPECT_EQ(kScreen.Bytes(), before);
  EXPECT_EQ(Macros(), (MacroSet{"keep"}));
}

TEST_F(MacroTest, TheDisplayListsTheMacrosWithTheirKeyDigitsOnTheFrame) {
  const std::string long77 = std::string(76, 'm') + "Z";
  SetMacros(MacroSet{"first", "", long77, "", "", "", "", "", "back@space", "ten"});
  ASSERT_FALSE(RunSpaced(DisplayMacros, {}));
  ASSERT_EQ(WindowCount, 1);
  EXPECT_NE(kScreen.Text(1, 5, 80).find(" Display Macros "), std::string::npos);
  for (int i = 1; i <= 10; ++i) {
    EXPECT_EQ(kScreen.Char(1, i + 6), "1234567890"[i - 1]) << "macro " << i;
    EXPECT_EQ(kScreen.Attr(1, i + 6), kTextAttr);
  }
  EXPECT_EQ(kScreen.Text(3, 7, 6), "first ");
  EXPECT_EQ(kScreen.Attr(3, 7), kFrameAttr);
  EXPECT_EQ(kScreen.Text(3, 9, 77), long77) << "77 bytes end at column 79";
  EXPECT_EQ(kScreen.Char(80, 9), 0xBA) << "inside the frame";
  EXPECT_EQ(kScreen.Text(3, 15, 10), "back@space");
  EXPECT_EQ(kScreen.Text(3, 16, 3), "ten");
  EXPECT_EQ(kScreen.Text(28, 17, 24), "Press any key to exit...");
  EXPECT_EQ(kScreen.Attr(28, 17), kTextAttr);
}

struct ClosingKeyCase {
  std::string key;
  uint8_t currentChar;
  std::string queued;
};

// The key that closes the display is left in CurrentChar for the macro
// menu; of an extended key that is its 00h, and its code stays queued.
TEST_F(MacroTest, TheDisplayLeavesItsClosingKeyForTheMenu) {
  const ClosingKeyCase cases[] = {{"x", 'x', ""}, {"R", 'R', ""}, {kF10, 0x00, "\x44"}};
  for (const ClosingKeyCase& c : cases) {
    SCOPED_TRACE(c.key);
    ASSERT_TRUE(RunSpaced(DisplayMacros, {c.key}));
    EXPECT_EQ(WindowCount, 0);
    EXPECT_EQ(State.CurrentChar, c.currentChar);
    EXPECT_EQ(QueuedKeys(), c.queued);
  }
}

struct SendCase {
  const char* what;
  uint8_t delayOn;
  std::string macro;
  std::string sent;
  std::vector<uint64_t> sentAtMs;  // each byte's time from the start
  uint64_t tookMs;
  int16_t counted;
};

// With CharDelayMs 30. The delayed mode waits after each byte and pauses a
// second on Ctrl-A; the fast mode sends back to back. "@" is a backspace
// in both, but not where it is an extended key's code (F6), and such a
// code 01h (Alt-Esc) is sent, not a pause.
TEST_F(MacroTest, SendingFollowsTheDelaySwitch) {
  const SendCase cases[] = {
      {"delayed: a pause on Ctrl-A", 1, "A\x01" "B", "AB", {0, 1030}, 1060, 2},
      {"fast: back to back, 01h sent, nothing counted", 0, "A\x01" "B", "A\x01" "B", {0, 0, 0}, 0, 0},
      {"delayed: an empty macro", 1, "", "", {}, 0, 0},
      {"fast: an empty macro", 0, "", "", {}, 0, 0},
      {"delayed: @ and extended codes", 1, "@\x00@\x00\x01"s, "\b\x00@\x00\x01"s, {0, 30, 60, 90, 120}, 150, 5},
      {"fast: @ and extended codes", 0, "@\x00@\x00\x01"s, "\b\x00@\x00\x01"s, {0, 0, 0, 0, 0}, 0, 0},
  };
  for (const SendCase& c : cases) {
    SCOPED_TRACE(c.what);
    line->sent.clear();
    line->sentAt.clear();
    State.OutCount = 0;
    ShowOutCount();
    State.MacroDelayOn = c.delayOn;
    State.CharDelayMs = 30;
    State.Macros[2] = TextOf<80>(c.macro);
    const uint64_t start = host->now;
    SendMacro(2);
    EXPECT_EQ(Sent(), c.sent);
    std::vector<uint64_t> atMs;
    for (uint64_t at : line->sentAt) atMs.push_back((at - start) / 1000);
    EXPECT_EQ(atMs, c.sentAtMs);
    EXPECT_EQ((host->now - start) / 1000, c.tookMs);
    EXPECT_EQ(State.OutCount, c.counted);
    EXPECT_EQ(State.InCount, 0);
    EXPECT_EQ(kScreen.Text(74, 13, 5), "    " + std::to_string(c.counted)) << "the Out field";
  }
}

// With the delay off a macro's bytes leave together, not in a write each:
// 4096 of them (a 64-byte macro sent 64 times in one turn) reach the line
// whole, in order, in at most 8 writes.
TEST_F(MacroTest, FastMacrosReachTheLineInFewWrites) {
  std::string macro;
  for (int i = 0; i < 64; ++i) macro += static_cast<char>('A' + i);  // no @ (a backspace)
  State.MacroDelayOn = 0;
  State.Macros[2] = TextOf<80>(macro);
  line->sent.clear();
  const int writes = line->writeCount;
  std::string expected;
  for (int i = 0; i < 64; ++i) {
    SendMacro(2);
    expected += macro;
  }
  EXPECT_EQ(Sent(), expected);
  EXPECT_LE(line->writeCount - writes, 8);
}

struct ArrivalCase {
  const char* what;
  uint8_t delayOn;
  const char* shown;  // the ASCII area from screen column 3 of row 3
  std::vector<uint8_t> attrs;  // of the cells after "rx!"
  const char* hex;
  int16_t inCount;
  const char* later;  // what the main loop gets afterwards
  const char* captured;
};

class ArrivalTest : public MacroTest, public testing::WithParamInterface<ArrivalCase> {};

// Data arriving while a delayed macro is sent is shown one byte after each
// macro byte, captured and counted as the main loop does, the echo of the
// sent byte before it in light blue; the rest waits in the receive buffer.
// A fast macro shows, echoes and takes in nothing. Neither captures what
// it sends.
TEST_P(ArrivalTest, ReceivedDataDuringAMacro) {
  const ArrivalCase& c = GetParam();
  CaptureOpen();
  State.CaptureOn = 1;
  State.EchoOn = 1;
  State.CharDelayMs = 10;
  State.MacroDelayOn = c.delayOn;
  State.Macros[10] = TextOf<80>("hi");
  line->Give("xyz");
  SendMacro(10);
  EXPECT_EQ(Sent(), "hi");
  EXPECT_EQ(State.InCount, c.inCount);
  EXPECT_EQ(kScreen.Text(3, 3, 8), c.shown) << "after the fixture's traffic, rx!";
  for (size_t i = 0; i < c.attrs.size(); ++i)
    EXPECT_EQ(kScreen.Attr(6 + static_cast<int>(i), 3), c.attrs[i]) << i;
  EXPECT_EQ(kScreen.Text(3, 15, 12), c.hex);
  EXPECT_EQ(kScreen.Text(64, 13, 5), "    " + std::to_string(c.inCount));
  EXPECT_EQ(ReceivedLater(), c.later);
  CaptureClose();
  EXPECT_EQ(Get(kCaptureFileName), c.captured) << "received bytes only";
}

INSTANTIATE_TEST_SUITE_P(
    MacroModes, ArrivalTest,
    testing::Values(ArrivalCase{"Delayed", 1, "rx!hxiy ", {kEchoAttr, kTextAttr, kEchoAttr, kTextAttr},
                                "68 78 69 79 ", 2, "z", "xy"},
                    ArrivalCase{"Fast", 0, "rx!     ", {}, "            ", 0, "xyz", ""}),
    [](const testing::TestParamInfo<ArrivalCase>& param) { return std::string(param.param.what); });

}  // namespace
