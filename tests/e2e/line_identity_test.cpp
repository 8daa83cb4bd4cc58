// A line that comes back must be the line: COM1 is never taken over when
// its path leads to someone else's terminal, and says why on the status row.
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "tests/e2e/portlux_fixture.h"
#include "tests/support/pseudo_terminal.h"

namespace {

constexpr int kStatusRow = 26;

class LineIdentityE2e : public PortluxE2e {
 protected:
  testing::AssertionResult WaitForStatus(const std::string& text) {
    return term_.WaitFor(
        [&] { return term_.ScreenText(kStatusRow).find(text) != std::string::npos; },
        "\"" + text + "\" on the status row");
  }
};

// COM1 through a link to a pty whose owner goes away; the link then leads
// to a new terminal tab's pty, a shell's controlling terminal. The tab is
// left as it is: not set raw, not held, not read.
TEST_F(LineIdentityE2e, ALinkThatComesBackToAShellsTerminalIsNotTaken) {
  Pty first;
  ASSERT_FALSE(first.path.empty());
  const std::string link = dir_ + "/com1";
  ASSERT_EQ(symlink(first.path.c_str(), link.c_str()), 0);
  RunOptions options;
  options.com1 = "./com1";  // short enough for the whole reason to fit the row
  ASSERT_TRUE(StartToMainScreen(options));
  ASSERT_TRUE(term_.WaitFor([&] { return !(first.Termios().c_lflag & ICANON); }, "COM1 in raw mode"));

  first.Close();
  ASSERT_TRUE(WaitForStatus("COM1 ./com1 not connected: device went away"));

  Pty tab;
  ASSERT_FALSE(tab.path.empty());
  SessionOnTerminal shell(tab.path);
  ASSERT_TRUE(shell.Holds());
  const termios before = tab.Termios();
  const std::string swap = link + ".new";
  ASSERT_EQ(symlink(tab.path.c_str(), swap.c_str()), 0);
  ASSERT_EQ(rename(swap.c_str(), link.c_str()), 0);

  ASSERT_TRUE(WaitForStatus("COM1 ./com1 not connected: controlling terminal of session " +
                            std::to_string(shell.Session()) + ", not taken"));
  EXPECT_EQ(tab.Termios().c_lflag, before.c_lflag) << "the tab's terminal was set raw";
  int exclusive = 1;
  ioctl(tab.slave, TIOCGEXCL, &exclusive);
  EXPECT_EQ(exclusive, 0) << "the tab's terminal is held exclusively";
}

// /dev/tty is the program's own terminal: as a line it would read the keys
// typed for the program. It is refused, and the keys go to the line.
TEST_F(LineIdentityE2e, TheProgramsOwnTerminalIsNoLine) {
  RunOptions options;
  options.com1 = "/dev/tty";
  ASSERT_TRUE(StartToMainScreen(options));
  ASSERT_TRUE(WaitForStatus("COM1 /dev/tty not connected: the program's own terminal, not a line"));
  term_.Type("x");
  EXPECT_TRUE(WaitForCount(kOutColumn, "    1"));
  EXPECT_EQ(term_.TextAt(13, kInColumn, 5), "    0");
}

}  // namespace
