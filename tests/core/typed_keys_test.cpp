// Typed keys: sent, counted, echoed and captured as the echo and grab
// switches say; Esc ends the program; extended keys that are no command go
// out as their code byte.
#include <algorithm>

#include "core/capture_file.h"
#include "core/program_state.h"
#include "platform/pc/clock.h"
#include "program/main_loop.h"
#include "screen/console.h"
#include "serial/serial_driver.h"
#include "tests/support/program_fixture.h"
#include "tests/support/screen_cells.h"

namespace {

class TypedKeysTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    Enter();
  }
  // Passes until `count` more keys were sent.
  void Press(const std::string& terminalBytes, int count) {
    int16_t target = static_cast<int16_t>(State.OutCount + count);
    host->Type(terminalBytes);
    ASSERT_TRUE(RunUntil([&] { return State.OutCount == target; }));
  }
};

struct EchoCase {
  uint8_t echo, grab;
  bool shown, captured;
};

TEST_F(TypedKeysTest, EchoAndGrabDecideWhatIsShownAndCaptured) {
  const EchoCase cases[] = {
      {0, 0, false, false},
      {0, 1, false, false},
      {1, 0, true, false},
      {1, 1, true, true},
  };
  for (const EchoCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "echo " << int(c.echo) << " grab " << int(c.grab));
    ResetMachine();
    Enter();
    State.EchoOn = c.echo;
    State.CaptureOn = c.grab;
    CaptureOpen();  // open in every case: only the switches decide
    Press("k", 1);
    CaptureClose();

    EXPECT_EQ(Sent(), "k");
    EXPECT_EQ(kScreen.Text(74, 13, 5), "    1");
    EXPECT_EQ(State.InCount, 0);
    if (c.shown) {
      EXPECT_EQ(kScreen.Char(3, 2), 'k');
      EXPECT_EQ(kScreen.Attr(3, 2), 0x09);
      EXPECT_EQ(kScreen.Text(3, 15, 3), "6B ");
      EXPECT_TRUE(kScreen.RunHasAttr(3, 15, 3, 0x09));
      EXPECT_EQ(Console.attribute, 0x0F) << "back to white for received bytes";
    } else {
      EXPECT_EQ(kScreen.Text(3, 2, 3), "   ");
      EXPECT_EQ(kScreen.Text(3, 15, 3), "   ");
    }
    EXPECT_EQ(CaptureContents(), c.captured ? "k" : "");
  }
}

// Bytes sent in one turn of the loop gather for the line; a typed key still
// leaves when it is typed: whenever the program waits, every key it counted
// is on the line, and each went out at the time it was typed.
TEST_F(TypedKeysTest, AKeyReachesTheLineBeforeTheProgramNextWaits) {
  std::vector<std::string> missing;
  host->onSleep = [&] {
    if (line->sent.size() != static_cast<size_t>(State.OutCount))
      missing.push_back(std::to_string(State.OutCount) + " counted, " +
                        std::to_string(line->sent.size()) + " on the line");
  };
  const uint64_t start = host->now;
  host->TypeAt(start, "a");
  host->TypeAt(start + 1000, "b");
  host->TypeAt(start + 2000, "c");
  try {
    RunUntil([] { return false; });
  } catch (const HeadlessStall&) {
  }
  EXPECT_EQ(std::string(line->sent.begin(), line->sent.end()), "abc");
  EXPECT_EQ(line->sentAt, (std::vector<uint64_t>{start, start + 1000, start + 2000}));
  EXPECT_TRUE(missing.empty()) << missing.front();
}

TEST_F(TypedKeysTest, AKeyIsHandledBeforeAReceivedByteInOnePass) {
  State.EchoOn = 1;
  host->Type("k");
  line->Give("R");
  // Let the platform take the key and the byte in; the pass itself then
  // finds both waiting.
  auto bothWaiting = [] { return ConsoleKeyPressed() && CharReady(0); };
  for (int i = 0; i < 100 && !bothWaiting(); ++i) {
  }
  ASSERT_TRUE(bothWaiting());
  MainLoopPass();

  EXPECT_EQ(Sent(), "k");
  EXPECT_EQ(kScreen.Text(3, 2, 2), "kR");
  EXPECT_EQ(kScreen.Attr(3, 2), 0x09);
  EXPECT_EQ(kScreen.Attr(4, 2), 0x0F);
  EXPECT_EQ(kScreen.Text(3, 15, 6), "6B 52 ");
  EXPECT_TRUE(kScreen.RunHasAttr(3, 15, 3, 0x09));
  EXPECT_TRUE(kScreen.RunHasAttr(6, 15, 3, 0x0F));
}

TEST_F(TypedKeysTest, OutCountWrapsLikeInCount) {
  State.OutCount = 32767;
  Press("z", 1);
  EXPECT_EQ(kScreen.Text(74, 13, 6), "-32768");
}

// F1 is extended code 3Bh: no command, so the byte 3Bh goes out, counted,
// and shows as ";" and "3B" in light blue although echo is off.
TEST_F(TypedKeysTest, AnExtendedKeyThatIsNoCommandIsSentAsItsCode) {
  State.CaptureOn = 1;
  CaptureOpen();
  Press("\x1bOP", 1);
  CaptureClose();

  EXPECT_EQ(Sent(), "\x3B");
  EXPECT_EQ(kScreen.Text(74, 13, 5), "    1");
  EXPECT_EQ(kScreen.Char(3, 2), ';');
  EXPECT_EQ(kScreen.Attr(3, 2), 0x09);
  EXPECT_EQ(kScreen.Text(3, 15, 3), "3B ");
  EXPECT_TRUE(kScreen.RunHasAttr(3, 15, 3, 0x09));
  EXPECT_EQ(CaptureContents(), "\x3B") << "captured whatever the echo switch says";
}

TEST_F(TypedKeysTest, EscEndsTheProgramAtOnceWithDataWaiting) {
  host->Type("\x1b");
  while (!ConsoleKeyPressed()) {
  }  // the bare Esc has been told from a sequence
  line->Give("data");
  // Each wait moves one byte into the UART, and its interrupt into the ring.
  for (int i = 0; i < 4; ++i) WaitMillis(1);
  ASSERT_TRUE(CharReady(0)) << "received bytes wait in the ring before the pass";

  try {
    MainLoopPass();
    FAIL() << "Esc did not end the program";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.code, 0);
  }
  EXPECT_EQ(Sent(), "") << "Esc is never sent";
  EXPECT_EQ(State.InCount, 0) << "no received byte was shown";
  EXPECT_EQ(kScreen.Text(3, 2, 4), std::string(4, ' ')) << "nothing in the ASCII area";
  EXPECT_EQ(State.QuitRequested, 1);
}

// A whole run: the entry sequence opens the line with the default settings
// and raises DTR; keys are sent; Esc releases the line, clears the screen
// and ends with exit code 0.
TEST_F(TypedKeysTest, ARunFromStartToEsc) {
  ResetMachine();
  host->Type(kConfirmStartupDialog);
  host->Type("ab");
  host->TypeAt(host->now + 100000, "\x1b");
  int code = -1;
  try {
    // MainProgram's two steps, with bytes from the far end once the line
    // is open (what arrives while it is closed is lost).
    EnterProgram();
    line->Give("xy");
    while (!State.QuitRequested) MainLoopPass();
  } catch (const ProgramExit& e) {
    code = e.code;
  }
  EXPECT_EQ(code, 0);
  EXPECT_EQ(Sent(), "ab");
  EXPECT_EQ(State.InCount, 2);
  EXPECT_EQ(State.OutCount, 2);

  // Closing the port gives the UART its earlier format back, so the line
  // format of the session is among the settings, not the last of them.
  const LineSettings session{1200, 8, 'N', 1};
  EXPECT_NE(std::find(line->settingsApplied.begin(), line->settingsApplied.end(), session),
            line->settingsApplied.end());
  ASSERT_FALSE(line->modemApplied.empty());
  bool raised = false;
  for (const ModemOutputs& m : line->modemApplied) raised |= m.dtr;
  EXPECT_TRUE(raised) << "DTR was raised while the line was open";
  EXPECT_FALSE(line->modemApplied.back().dtr) << "DTR is low after Esc";
  EXPECT_FALSE(RxRings[0].Open) << "the port is released";

  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(kScreen.Text(1, row, 80), std::string(80, ' ')) << "row " << row;
    EXPECT_TRUE(kScreen.RunHasAttr(1, row, 80, 0x0F)) << "row " << row;
  }
}

}  // namespace
