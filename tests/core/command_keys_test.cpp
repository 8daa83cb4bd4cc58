// The command keys: extended keys that are no command go out as their code;
// the echo, grab and delay switches; clearing the display; the macro menu's
// selection; the change of line parameters; received bytes while a command
// runs.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "command_keys_fixture.h"
#include "core/capture_file.h"
#include "core/program_state.h"
#include "platform/dos/text_file.h"
#include "program/command_key.h"
#include "screen/console.h"
#include "serial/serial_receive.h"
#include "tests/support/screen_cells.h"

namespace {

constexpr const char* kF1 = "\x1bOP";
constexpr const char* kAltC = "\x1b" "c";
constexpr const char* kAltD = "\x1b" "d";
constexpr const char* kAltE = "\x1b" "e";
constexpr const char* kAltF = "\x1b" "f";
constexpr const char* kAltG = "\x1b" "g";
constexpr const char* kAltM = "\x1b" "m";
constexpr const char* kAltP = "\x1b" "p";

// F1 (3Bh) in every state of the echo and grab switches: sent alone,
// counted, shown in light blue; captured exactly when grab mode is on.
TEST_F(CommandKeysTest, AnExtendedKeyThatIsNoCommandIsSentCountedAndAlwaysEchoed) {
  for (uint8_t echo : {0, 1}) {
    for (uint8_t grab : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "echo " << int(echo) << " grab " << int(grab));
      ResetMachine();
      Enter();
      std::filesystem::remove(kCaptureFileName);
      State.EchoOn = echo;
      State.CaptureOn = grab;
      if (grab) CaptureOpen();
      ASSERT_TRUE(Command(kF1, [] { return State.OutCount == 1; }));
      CaptureClose();

      EXPECT_EQ(Sent(), "\x3B");
      EXPECT_EQ(kScreen.Text(74, 13, 5), "    1");
      EXPECT_EQ(kScreen.Char(3, 2), ';');
      EXPECT_EQ(kScreen.Attr(3, 2), kEchoAttr);
      EXPECT_EQ(kScreen.Text(3, 15, 3), "3B ");
      EXPECT_TRUE(kScreen.RunHasAttr(3, 15, 3, kEchoAttr));
      EXPECT_EQ(CaptureContents(), grab ? "\x3B" : "");
    }
  }
}

// A 00h with no code after it is itself the key: 00h is sent.
TEST_F(CommandKeysTest, ALoneExtendedPrefixSendsZero) {
  CommandKey();
  EXPECT_EQ(Sent(), std::string(1, '\0'));
  EXPECT_EQ(State.OutCount, 1);
  EXPECT_EQ(kScreen.Char(3, 2), 0x00);
  EXPECT_EQ(kScreen.Attr(3, 2), kEchoAttr);
  EXPECT_EQ(kScreen.Text(3, 15, 3), "00 ");
}

TEST_F(CommandKeysTest, AltETogglesTheEchoFieldWithoutAWindow) {
  bool windowSeen = false;
  host->onSleep = host->onPresent = [&] { windowSeen |= WindowCount > 0; };
  std::string before = kScreen.Bytes();
  const uint64_t start = host->now;

  ASSERT_TRUE(Command(kAltE, [] { return State.EchoOn == 1; }));
  EXPECT_EQ(kScreen.Text(57, 13, 3), "ON ");
  EXPECT_TRUE(kScreen.RunHasAttr(57, 13, 3, kFieldAttr));
  // Nothing else on the screen changed.
  std::string after = kScreen.Bytes();
  before.replace(CellOffset(56, 12), 6, after, CellOffset(56, 12), 6);
  EXPECT_EQ(after, before);

  ASSERT_TRUE(Command(kAltE, [] { return State.EchoOn == 0; }));
  EXPECT_EQ(kScreen.Text(57, 13, 3), "OFF");
  EXPECT_TRUE(kScreen.RunHasAttr(57, 13, 3, kFieldAttr));
  EXPECT_FALSE(windowSeen);
  EXPECT_EQ(host->now, start) << "no notice, no pause";
  EXPECT_EQ(Sent(), "");
}

struct Frame {
  uint64_t at;
  std::string notice;  // screen row 13, columns 32-46
  bool reverse;        // all of it in black on light grey
};

// Alt-G and Alt-D show their notice in reverse video over the status line
// for 500 ms and then put the screen back.
TEST_F(CommandKeysTest, SwitchNoticesShowForHalfASecond) {
  struct NoticeCase {
    const char* keys;
    const char* notice;
    uint8_t ProgramState::*flag;
    uint8_t after;
  };
  const NoticeCase cases[] = {
      {kAltG, " Capture on", &ProgramState::CaptureOn, 1},
      {kAltG, " Capture off", &ProgramState::CaptureOn, 0},
      {kAltD, " Delay off", &ProgramState::MacroDelayOn, 0},
      {kAltD, " Delay on", &ProgramState::MacroDelayOn, 1},
  };
  std::vector<Frame> frames;
  host->onPresent = [&] {
    frames.push_back({host->now, kScreen.Text(32, 13, 15),
                      kScreen.RunHasAttr(32, 12, 15, kFieldAttr) &&
                          kScreen.RunHasAttr(32, 13, 15, kFieldAttr) &&
                          kScreen.RunHasAttr(32, 14, 15, kFieldAttr)});
  };
  const std::string screen = kScreen.Bytes();
  for (const NoticeCase& c : cases) {
    SCOPED_TRACE(c.notice);
    frames.clear();
    const uint8_t ProgramState::*flag = c.flag;
    const uint8_t after = c.after;
    const uint64_t start = host->now;
    ASSERT_TRUE(Command(c.keys, [&] { return State.*flag == after; }));
    std::string text = c.notice;
    text.resize(15, ' ');
    auto shown = std::find_if(frames.begin(), frames.end(), [&](const Frame& f) { return f.notice == text; });
    ASSERT_NE(shown, frames.end()) << "the notice was never drawn";
    EXPECT_EQ(shown->at, start) << "drawn as the key is handled";
    EXPECT_TRUE(shown->reverse);
    for (auto f = shown; f != frames.end(); ++f) EXPECT_EQ(f->notice, text) << "at " << f->at;
    // The clock moves only while the program waits: the window closed
    // when the command ended.
    EXPECT_EQ(host->now - start, 500000u);
    EXPECT_EQ(kScreen.Bytes(), screen) << "the screen under the notice is back";
  }
  EXPECT_EQ(Sent(), "");
}

// Each grab adds to the file after its last byte, also to a file that an
// earlier run left; off writes everything out at once.
TEST_F(CommandKeysTest, GrabOnOffAndOnAgainAppendsToTheSameFile) {
  {
    std::ofstream old(kCaptureFileName, std::ios::binary);
    old << "old\r\n\x1A";  // an end mark after the data stays, and so do they
  }
  Receive("1");
  ASSERT_TRUE(Command(kAltG, [] { return State.CaptureOn == 1; }));
  Receive("ab");
  ASSERT_TRUE(Command(kAltG, [] { return State.CaptureOn == 0; }));
  EXPECT_EQ(CaptureContents(), "old\r\n\x1A" "ab");
  Receive("2");
  ASSERT_TRUE(Command(kAltG, [] { return State.CaptureOn == 1; }));
  Receive("cd");
  ASSERT_TRUE(Command(kAltG, [] { return State.CaptureOn == 0; }));
  EXPECT_EQ(CaptureContents(), "old\r\n\x1A" "abcd");
  EXPECT_EQ(kScreen.Text(3, 2, 6), "1ab2cd") << "capture does not change what is shown";
}

TEST_F(CommandKeysTest, AltCBlanksBothAreasZeroesBothCountsAndHomesBothCursors) {
  State.EchoOn = 1;
  Receive("first line\r\nsecond");
  host->Type("k");
  ASSERT_TRUE(RunUntil([] { return State.OutCount == 1; }));
  State.CaptureOn = 1;
  CaptureOpen();

  ASSERT_TRUE(Command(kAltC, [] { return State.InCount == 0; }));
  EXPECT_TRUE(AreaBlank(2));
  EXPECT_TRUE(AreaBlank(15));
  EXPECT_EQ(kScreen.Text(64, 13, 5), "    0");
  EXPECT_EQ(kScreen.Text(74, 13, 5), "    0");
  EXPECT_EQ(State.OutCount, 0);
  EXPECT_EQ(State.EchoOn, 1);
  EXPECT_EQ(State.CaptureOn, 1);
  EXPECT_TRUE(FileIsOpen(State.CaptureFile));

  Receive("Z");
  EXPECT_EQ(kScreen.Char(3, 2), 'Z');
  EXPECT_EQ(kScreen.Text(3, 15, 3), "5A ");
  EXPECT_EQ(kScreen.Text(64, 13, 5), "    1");
  CaptureClose();
  EXPECT_EQ(CaptureContents(), "Z") << "grab mode goes on after the clearing";
}

// The selection cell: just after "    Selection: " on the last row inside
// the menu's frame.
constexpr int kSelectionColumn = 37;
constexpr int kSelectionRow = 14;

// The menu as it waits for its first selection.
TEST_F(CommandKeysTest, MacroMenuShowsItsChoices) {
  host->Type(kAltM);
  EXPECT_THROW(RunUntil([] { return false; }), HeadlessStall);
  ASSERT_EQ(WindowCount, 1);
  EXPECT_EQ(kScreen.Text(31, 8, 18), " Macro Processing ");
  EXPECT_EQ(kScreen.Text(22, 9, 36), " [M]acro key define/change.         ");
  EXPECT_EQ(kScreen.Text(22, 10, 36), " [L]oad macro definitions file.     ");
  EXPECT_EQ(kScreen.Text(22, 11, 36), " [S]ave macro definitions to file.  ");
  EXPECT_EQ(kScreen.Text(22, 12, 36), " [D]isplay all macros.              ");
  EXPECT_EQ(kScreen.Text(22, 13, 36), " [R]eturn to Portlux                ");
  EXPECT_EQ(kScreen.Text(22, 14, 36), "    Selection:                      ");
  EXPECT_TRUE(kScreen.RunHasAttr(22, 9, 27, kTextAttr)) << "the choices in white";
  EXPECT_EQ(CursorColumn(), 16) << "waiting just after the prompt";
  EXPECT_EQ(CursorRow(), 6);
}

// Which of the menu's functions has its window open, by its title.
std::string FunctionOnScreen() {
  for (const char* title : {" Macro Define/Change ", " Load Macro File ", " Save Macro File ",
                            " Display Macros "})
    for (int row = 1; row <= 25; ++row)
      if (kScreen.Text(1, row, 80).find(title) != std::string::npos) return title;
  return "";
}

// A selection runs its function, which is left waiting for its own keys.
// Extended keys arrive as 00h (no selection) and their code: Right arrow
// (4Dh) is M, Del (53h) S, F10 (44h) D. A key that is no selection leaves
// the menu waiting.
TEST_F(CommandKeysTest, MacroMenuTakesLowerCaseAndExtendedKeysAsSelections) {
  struct Case {
    const char* key;
    const char* function;
  };
  const Case cases[] = {
      {"m", " Macro Define/Change "}, {"\x1b[C", " Macro Define/Change "},
      {"l", " Load Macro File "},     {"s", " Save Macro File "},
      {"\x1b[3~", " Save Macro File "}, {"d", " Display Macros "},
      {"\x1b[21~", " Display Macros "}, {"x", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.key)));
    ResetMachine();
    Enter();
    host->Type(kAltM);
    host->TypeAt(host->now + 1000, c.key);
    EXPECT_THROW(RunUntil([] { return false; }), HeadlessStall);
    EXPECT_EQ(FunctionOnScreen(), c.function);
    EXPECT_EQ(WindowCount > 1, *c.function != '\0');
    EXPECT_EQ(Sent(), "") << "menu keys are not sent";
  }
}

// After each function the menu tests CurrentChar: the key that closed the
// macro display is there, so a capital R ends the menu too; any other key
// brings the menu back, the last selection still shown.
TEST_F(CommandKeysTest, MacroMenuEndsWhenTheDisplayIsClosedWithR) {
  host->Type(kAltM);
  TypeSpaced({"d", "x"});
  EXPECT_THROW(RunUntil([] { return false; }), HeadlessStall);
  EXPECT_EQ(WindowCount, 1) << "back in the menu";
  EXPECT_EQ(kScreen.Char(kSelectionColumn, kSelectionRow), 'D');

  ResetMachine();
  Enter();
  const std::string screen = kScreen.Bytes();
  host->Type(kAltM);
  TypeSpaced({"d", "R"});
  ASSERT_TRUE(RunUntil([&] { return !host->InputLeft() && WindowCount == 0; }));
  EXPECT_EQ(kScreen.Bytes(), screen);
}

TEST_F(CommandKeysTest, MacroMenuEndsOnRInEitherCaseAndOnIns) {
  for (const char* key : {"r", "R", "\x1b[2~"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(key)));
    ResetMachine();
    Enter();
    const std::string screen = kScreen.Bytes();
    ASSERT_TRUE(Command(std::string(kAltM) + key, [] { return State.CurrentChar == 'R'; }));
    EXPECT_EQ(kScreen.Bytes(), screen);
  }
}

TEST_F(CommandKeysTest, AltPFromPortOneToTwoMovesTheLine) {
  Receive("x");
  const std::string screen = kScreen.Bytes();
  std::string title, firstPrompt;
  host->onSleep = [&] {
    if (WindowCount == 0 || !title.empty()) return;
    title = kScreen.Text(29, 11, 24);
    firstPrompt = kScreen.Text(14, 13, 38);
  };
  MemoryLine& com1 = host->lines[0];
  MemoryLine& com2 = host->lines[1];
  host->Type(kAltP);
  TypeSpaced({"2", "\r", "\r", "\r", "\r", "\r", "\r"});
  ASSERT_TRUE(RunUntil([&] { return !host->InputLeft() && WindowCount == 0; }));

  EXPECT_EQ(title, " Change Comm Parameters ");
  EXPECT_EQ(firstPrompt, " Communications port number (1 or 2): ");
  EXPECT_EQ(State.PortIndex, 1);
  ASSERT_FALSE(com1.modemApplied.empty());
  EXPECT_FALSE(com1.modemApplied.back().dtr) << "DTR dropped on COM1";
  EXPECT_FALSE(RxRings[0].Open);
  ASSERT_FALSE(com2.modemApplied.empty());
  EXPECT_TRUE(com2.modemApplied.back().dtr) << "DTR raised on COM2";
  EXPECT_TRUE(RxRings[1].Open);
  ASSERT_FALSE(com2.settingsApplied.empty());
  EXPECT_EQ(com2.settingsApplied.back(), (LineSettings{1200, 8, 'N', 1}));
  EXPECT_EQ(kScreen.Bytes(), screen);

  host->Type("k");
  ASSERT_TRUE(RunUntil([] { return State.OutCount == 1; }));
  EXPECT_EQ(std::string(com2.sent.begin(), com2.sent.end()), "k");
  EXPECT_EQ(Sent(), "") << "nothing more on COM1";
  com2.Give("y");
  ASSERT_TRUE(RunUntil([] { return State.InCount == 2; }));
  EXPECT_EQ(kScreen.Text(3, 2, 2), "xy");
}

// During a dialog the loop does not run: received bytes wait in the ring
// and show afterwards, at the ASCII cursor. During Alt-P the port is
// closed and they are lost.
TEST_F(CommandKeysTest, BytesArrivingDuringACommandWaitOrAreLostUnderAltP) {
  struct Case {
    const char* keys;
    int dialogKeys;  // Enters that finish the dialog
    const char* shown;
  };
  for (const Case& c : {Case{kAltF, 3, "12abc"}, Case{kAltP, 6, "12"}}) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.keys)));
    ResetMachine();
    Enter();
    Receive("12");
    bool given = false;
    int16_t shownDuringDialog = -1;
    host->onSleep = [&] {
      if (WindowCount == 0) return;
      if (!given) line->Give("abc");
      given = true;
      shownDuringDialog = State.InCount;
    };
    host->Type(c.keys);
    for (int i = 0; i < c.dialogKeys; ++i) host->TypeAt(host->now + 1000 * (i + 1), "\r");
    ASSERT_TRUE(RunUntil([&] { return !host->InputLeft() && WindowCount == 0; }));
    ASSERT_TRUE(given);
    EXPECT_EQ(shownDuringDialog, 2) << "nothing shown while the dialog runs";

    // A byte after them shows after them, or right after "12" when they
    // were lost.
    line->Give("z");
    const std::string expected = std::string(c.shown) + "z";
    ASSERT_TRUE(RunUntil([&] { return kScreen.Char(static_cast<int>(2 + expected.size()), 2) == 'z'; }));
    EXPECT_EQ(kScreen.Text(3, 2, 6), expected + std::string(6 - expected.size(), ' '));
    EXPECT_EQ(State.InCount, static_cast<int16_t>(expected.size()));
  }
}

// Alt-I and Alt-H open their screens, which close on their keys (one for
// the information screen, three for help); nothing goes to the line.
TEST_F(CommandKeysTest, AltIAndAltHOpenTheirScreens) {
  struct Case {
    const char* keys;
    const char* closing;
  };
  for (const Case& c : {Case{"\x1b" "i", "x"}, Case{"\x1b" "h", "xyz"}}) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.keys)));
    ResetMachine();
    Enter();
    const std::string screen = kScreen.Bytes();
    bool windowSeen = false;
    host->onSleep = [&] { windowSeen |= WindowCount > 0; };
    host->Type(c.keys);
    host->TypeAt(host->now + 1000, c.closing);
    ASSERT_TRUE(RunUntil([&] { return !host->InputLeft() && WindowCount == 0; }));
    EXPECT_TRUE(windowSeen);
    EXPECT_EQ(kScreen.Bytes(), screen);
    EXPECT_EQ(Sent(), "");
    EXPECT_EQ(State.OutCount, 0);
  }
}

// The masks apply to what is shown, the capture file keeps the raw byte.
TEST_F(CommandKeysTest, AnAndMaskOf7FClearsBitSevenOfShownBytesOnly) {
  ASSERT_TRUE(Command(std::string(kAltF) + "7F\r\r\r", [] { return State.FilterAnd == 0x7F; }));
  EXPECT_EQ(State.FilterOr, 0x00);
  EXPECT_EQ(State.FilterXor, 0x00);
  ASSERT_TRUE(Command(kAltG, [] { return State.CaptureOn == 1; }));

  Receive("\xC1\xFF\x80\x41");
  EXPECT_EQ(kScreen.Text(3, 2, 4), std::string("A\x7F\x00" "A", 4));
  EXPECT_EQ(kScreen.Text(3, 15, 12), "41 7F 00 41 ");
  ASSERT_TRUE(Command(kAltG, [] { return State.CaptureOn == 0; }));
  EXPECT_EQ(CaptureContents(), "\xC1\xFF\x80\x41");
}

}  // namespace
