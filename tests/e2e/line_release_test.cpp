// COM1 as a tty device: the settings the program applies, and how the line
// and the terminal are given back when it ends.
#include <signal.h>

#include <cstdio>

#include "tests/e2e/portlux_fixture.h"

namespace {

TEST_F(PortluxE2e, LineIsSetTo1200Baud8N1Raw) {
  ASSERT_TRUE(StartToMainScreen());
  ASSERT_TRUE(WaitForLineOpen());

  const termios t = line_.Termios();
  EXPECT_EQ(cfgetospeed(&t), speed_t(B1200));
  EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
  EXPECT_FALSE(t.c_cflag & PARENB);
  EXPECT_FALSE(t.c_cflag & CSTOPB);
  // ICANON and ISIG must be clear so that bytes arrive without waiting for a line end and a
  // received 03h is data.
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  // Any of these would change the data: ISTRIP turns FFh into 7Fh, and IXON swallows 11h and 13h.
  EXPECT_EQ(t.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP | IXON), 0u);
  EXPECT_FALSE(t.c_oflag & OPOST);
  // Held exclusively while open.
  EXPECT_EQ(line_.ExclusiveFlag(), 1);
  EXPECT_FALSE(line_.CanLock());
}

TEST_F(PortluxE2e, EscEndsAndGivesEverythingBack) {
  ASSERT_TRUE(StartToMainScreen());
  ASSERT_TRUE(WaitForLineOpen());
  // Without proof that the line was held, the release checks at the end could pass on a line never
  // taken.
  ASSERT_EQ(line_.ExclusiveFlag(), 1) << "COM1 not held exclusively while open";
  ASSERT_FALSE(line_.CanLock()) << "COM1 not locked while open";
  EXPECT_TRUE(term_.AltScreen());

  term_.Type("x");
  ASSERT_TRUE(WaitForLineBytes("x"));
  term_.Type("\x1b");
  ExitStatus status;
  ASSERT_TRUE(term_.WaitForExit(&status));
  EXPECT_TRUE(status.exited && status.code == 0) << testing::PrintToString(status);

  // The exact match catches a stray Esc, which would add 1Bh after the x.
  EXPECT_EQ(LineReceived(), "x") << "Esc must never reach the line";
  ExpectTerminalRestored();
  ExpectLineReleased();
}

TEST_F(PortluxE2e, SigtermEndsAndGivesEverythingBack) {
  ASSERT_TRUE(StartToMainScreen());
  ASSERT_TRUE(WaitForLineOpen());

  term_.Signal(SIGTERM);
  ExitStatus status;
  ASSERT_TRUE(term_.WaitForExit(&status));
  // 130 is 128 + 2, SIGINT's number, not SIGTERM's 143; the program has to catch the signal and
  // exit, not die from it.
  EXPECT_TRUE(status.exited && status.code == 130)
      << "a break's exit code: " << testing::PrintToString(status);

  ExpectTerminalRestored();
  ExpectLineReleased();
}

}  // namespace
