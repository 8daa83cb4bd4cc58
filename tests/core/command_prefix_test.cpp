// The command prefix from the terminal's bytes to the program, on the
// headless host: with Ctrl-T set, Ctrl-T then a key reaches the commands as
// that Alt key, Ctrl-T twice types Ctrl-T, Esc or two seconds end the wait
// with nothing done; without a prefix Ctrl-T is a key for the line.
#include "command_keys_fixture.h"
#include "core/program_state.h"
#include "platform/pc/command_prefix.h"
#include "platform/pc/scheduler.h"
#include "program/main_loop.h"
#include "serial/serial_port.h"
#include "tests/support/screen_cells.h"

namespace {

constexpr const char* kCtrlT = "\x14";

class CommandPrefixTest : public CommandKeysTest {
 protected:
  void SetUp() override {
    CommandKeysTest::SetUp();
    SetCommandPrefix('t');
  }
  // Whether the help's title is on the screen at any wait.
  void WatchForHelp() {
    host->onSleep = [this] { helpSeen |= WindowCount > 0 && kScreen.Text(34, 1, 14) == " Portlux Help "; };
  }
  bool helpSeen = false;
};

TEST_F(CommandPrefixTest, PrefixThenHOpensTheHelp) {
  WatchForHelp();
  const std::string screen = kScreen.Bytes();
  host->Type(std::string(kCtrlT) + "h");
  host->TypeAt(host->now + 1000, "xyz");  // the help's three pages
  ASSERT_TRUE(RunUntil([&] { return !host->InputLeft() && WindowCount == 0; }));
  EXPECT_TRUE(helpSeen);
  EXPECT_EQ(kScreen.Bytes(), screen);
  EXPECT_EQ(Sent(), "");
  EXPECT_EQ(State.OutCount, 0);
}

TEST_F(CommandPrefixTest, PrefixThenOneSendsMacroOne) {
  State.MacroDelayOn = 0;
  const std::string text = "ATZ";
  State.Macros[1].length = static_cast<uint8_t>(text.size());
  std::copy(text.begin(), text.end(), State.Macros[1].chars);
  State.Macros[2].length = 1;
  State.Macros[2].chars[0] = '2';
  ASSERT_TRUE(Command(std::string(kCtrlT) + "1", [&] { return Sent() == text; })) << Sent();
  // The same with the prefix and the digit in separate reads.
  host->Type(kCtrlT);
  host->TypeAt(host->now + 500000, "1");
  ASSERT_TRUE(RunUntil([&] { return Sent() == text + text; })) << Sent();
}

// Typed twice, the prefix is typed once: sent, counted and, with echo on,
// shown as any key; the wait ends with it.
TEST_F(CommandPrefixTest, PrefixTwiceSendsTheByteOnceAndCountsIt) {
  State.EchoOn = 1;
  ASSERT_TRUE(Command(std::string(kCtrlT) + kCtrlT, [] { return State.OutCount == 1; }));
  EXPECT_EQ(Sent(), kCtrlT);
  EXPECT_EQ(kScreen.Text(74, 13, 5), "    1");
  EXPECT_EQ(kScreen.Text(3, 15, 3), "14 ");
  EXPECT_TRUE(kScreen.RunHasAttr(3, 15, 3, kEchoAttr));
  ASSERT_TRUE(Command("h", [] { return State.OutCount == 2; }));
  EXPECT_EQ(Sent(), "\x14h") << "no wait is left after the second prefix";
}

// Esc after the prefix does not end the program, and two seconds without
// a key end the wait: the next key is sent as it is.
TEST_F(CommandPrefixTest, PrefixThenEscOrNothingForTwoSecondsDoesNothing) {
  struct Case {
    const char* name;
    std::string after;  // typed right after the prefix
    uint64_t pause;     // then, this much later, "h"
  };
  const Case cases[] = {{"Esc", "\x1b", 100000}, {"nothing for two seconds", "", kPrefixTimeoutMicros}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetMachine();
    Enter();
    SetCommandPrefix('t');
    WatchForHelp();
    const std::string screen = kScreen.Bytes();
    host->Type(kCtrlT + c.after);
    host->TypeAt(host->now + c.pause, "h");
    ASSERT_NO_THROW(RunUntil([] { return State.OutCount == 1; }));
    EXPECT_EQ(Sent(), "h");
    EXPECT_FALSE(helpSeen);
    std::string after = kScreen.Bytes();
    after.replace(CellOffset(73, 12), 10, screen, CellOffset(73, 12), 10);  // the Out count
    EXPECT_EQ(after, screen);
  }
}

// A prefix alone: the platform wakes when its wait runs out (the status row
// is brought up to date then) and sleeps on for good after it.
TEST_F(CommandPrefixTest, APrefixAloneWaitsTwoSeconds) {
  const uint64_t start = host->now;
  host->Type(kCtrlT);
  EXPECT_THROW(RunUntil([] { return false; }), HeadlessStall);
  EXPECT_EQ(host->now, start + kPrefixTimeoutMicros);
  EXPECT_FALSE(CurrentCommandPrefix().waiting);
  EXPECT_EQ(Sent(), "");
}

TEST_F(CommandKeysTest, WithoutAPrefixCtrlTGoesToTheLine) {
  ASSERT_TRUE(Command(std::string(kCtrlT) + "h", [] { return State.OutCount == 2; }));
  EXPECT_EQ(Sent(), "\x14h");
  EXPECT_EQ(CurrentCommandPrefix().letter, 0);
}

}  // namespace

// Ctrl-B, Ctrl-D and Ctrl-R after the prefix act on the open line and
// never reach the program: a break of 250 ms on the fake clock, DTR and RTS
// turned over. The program's next switch of DTR (a close and an open)
// takes DTR back; what the user set for RTS stays.
TEST_F(CommandPrefixTest, PrefixThenCtrlBDOrRDrivesTheLine) {
  ASSERT_FALSE(line->modemApplied.empty());
  ASSERT_EQ(line->modemApplied.back(), (ModemOutputs{true, false, false}));
  const size_t before = line->modemApplied.size();
  const uint64_t t0 = host->now;
  const std::string prefix = kCtrlT;
  host->Type(prefix + "\x02");
  host->TypeAt(t0 + 500'000, prefix + "\x04");
  host->TypeAt(t0 + 600'000, prefix + "\x12");
  host->TypeAt(t0 + 700'000, prefix + "\x04");
  host->TypeAt(t0 + 800'000, prefix + "\x04" + prefix + "\x12");  // both in one read
  host->TypeAt(t0 + 900'000, prefix + "\x12");
  // The main loop runs until it waits with nothing left to come.
  EXPECT_FALSE(Run([] {
    for (;;) MainLoopPass();
  }));
  SetDtr(0, false);
  SetDtr(0, true);

  const ModemOutputs expected[] = {
      {true, false, true},   {true, false, false},  // the break, then its end
      {false, false, false}, {false, true, false}, {true, true, false},
      {false, true, false},  {false, false, false}, {false, true, false},
      {true, true, false},  // the program raised DTR; RTS as the user left it
  };
  ASSERT_EQ(line->modemApplied.size(), before + std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i)
    EXPECT_EQ(line->modemApplied[before + i], expected[i]) << "change " << i;
  EXPECT_EQ(line->modemAt[before], t0);
  EXPECT_EQ(line->modemAt[before + 1], t0 + kHostBreakMicros);
  EXPECT_EQ(Sent(), "") << "the program never sees the keys";
  EXPECT_EQ(State.OutCount, 0);
}
