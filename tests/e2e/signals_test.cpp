// Signals from outside: every one that ends the program gives the terminal,
// the line and the pty link back; SIGPIPE ends nothing; the terminal
// driver's key signals in raw mode end or stop nothing; a stop gives the
// terminal back and a continue takes it again, also under a shell's job
// control (bash), and a start in the background waits to be brought
// forward.
#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/pc/keyboard.h"
#include "tests/e2e/portlux_fixture.h"

namespace {

class SignalE2e : public PortluxE2e {
 protected:
  // COM2 is a pty with a link, so that the link's removal shows too.
  RunOptions WithLink() {
    RunOptions options;
    options.com2 = "pty:" + Link();
    return options;
  }
  std::string Link() const { return dir_ + "/com2"; }
  bool LinkExists() const {
    struct stat st {};
    return lstat(Link().c_str(), &st) == 0;
  }
};

struct Ending {
  int signal;
  bool killed;  // dies of the signal after restoring (a core signal); else exits as on a break
};

void PrintTo(const Ending& ending, std::ostream* os) { *os << sigabbrev_np(ending.signal); }

class EndingSignalTest : public SignalE2e, public testing::WithParamInterface<Ending> {};

TEST_P(EndingSignalTest, GivesTheTerminalTheLineAndTheLinkBack) {
  const Ending ending = GetParam();
  // No core file from SIGQUIT in the test's folder.
  const rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  ASSERT_TRUE(StartToMainScreen(WithLink()));
  ASSERT_TRUE(WaitForLineOpen());
  ASSERT_TRUE(LinkExists());

  term_.Signal(ending.signal);
  ExitStatus status;
  ASSERT_TRUE(term_.WaitForExit(&status));
  if (ending.killed)
    EXPECT_TRUE(!status.exited && status.signal == ending.signal) << testing::PrintToString(status);
  else
    EXPECT_TRUE(status.exited && status.code == kBreakExitCode) << testing::PrintToString(status);
  ExpectTerminalRestored();
  ExpectLineReleased();
  EXPECT_FALSE(LinkExists()) << "the pty link is left behind";
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignalTest,
                         testing::Values(Ending{SIGQUIT, true}, Ending{SIGUSR1, false},
                                         Ending{SIGUSR2, false}, Ending{SIGALRM, false}),
                         [](const testing::TestParamInfo<Ending>& param) {
                           return std::string(sigabbrev_np(param.param.signal));
                         });

TEST_F(SignalE2e, SigpipeIsIgnored) {
  ASSERT_TRUE(StartToMainScreen(WithLink()));
  ASSERT_TRUE(WaitForLineOpen());

  term_.Signal(SIGPIPE);
  term_.Type("p");
  ASSERT_TRUE(WaitForLineBytes("p")) << "the program did not go on after SIGPIPE";
  term_.Type("\x1b");
  ExitStatus status;
  ASSERT_TRUE(term_.WaitForExit(&status));
  EXPECT_TRUE(status.exited && status.code == 0) << testing::PrintToString(status);
  ExpectTerminalRestored();
  ExpectLineReleased();
  EXPECT_FALSE(LinkExists());
}

// Ctrl-C, Ctrl-\ and Ctrl-Z as the terminal driver signals them (TIOCSIG
// sends them as a key typed in the normal mode would) while the program has
// the terminal raw: such a signal is a key typed for a shell escape's child
// that the kernel delivered late, and the program goes on untouched.
TEST_F(SignalE2e, KeySignalsOfTheTerminalDriverAreLetPassInRawMode) {
  const rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  ASSERT_TRUE(StartToMainScreen());
  ASSERT_TRUE(WaitForLineOpen());
  const int entered = term_.AltScreenEntered();
  std::string typed;
  for (int sig : {SIGINT, SIGQUIT, SIGTSTP}) {
    SCOPED_TRACE(sigabbrev_np(sig));
    term_.SignalForeground(sig);
    typed += 'k';
    term_.Type("k");
    ASSERT_TRUE(WaitForLineBytes(typed));
  }
  EXPECT_EQ(term_.AltScreenEntered(), entered) << "the terminal was given back and taken again";
  term_.Type("\x1b");
  ExitStatus status;
  ASSERT_TRUE(term_.WaitForExit(&status));
  EXPECT_TRUE(status.exited && status.code == 0) << testing::PrintToString(status);
}

// The program started from an interactive bash, which stops, continues and
// brings jobs forward as it does for a user.
class JobControlE2e : public PortluxE2e {
 protected:
  void TearDown() override {
    if (pid_ > 0) kill(pid_, SIGKILL);
    PortluxE2e::TearDown();
  }

  testing::AssertionResult StartShell() {
    RunOptions options;
    options.program = "/bin/bash";
    testing::AssertionResult started = Start(options);
    if (!started) return started;
    return ShellAnswers();
  }
  void Run(const std::string& command) { term_.Type(command + "\r"); }
  // The shell has run what was typed and reads commands again: the answer
  // to an echo shows (its arithmetic tells the answer from the typed line).
  testing::AssertionResult ShellAnswers() {
    answer_ = "mark" + std::to_string(++marks_) + "-";
    Run("echo " + answer_ + "$((40+2))");
    answer_ += "42";
    return term_.WaitFor([&] { return term_.ScreenContains(answer_); },
                         "the shell's answer " + answer_);
  }

  // The portlux process started in the test's folder.
  testing::AssertionResult FindPortlux() {
    char binary[PATH_MAX];
    if (!realpath(PORTLUX_BINARY, binary)) return testing::AssertionFailure() << "no " << PORTLUX_BINARY;
    return term_.WaitFor(
        [&] {
          pid_ = FindProcess(binary);
          return pid_ > 0;
        },
        "a portlux process");
  }
  pid_t FindProcess(const std::string& binary) const {
    DIR* proc = opendir("/proc");
    pid_t found = -1;
    while (dirent* entry = proc ? readdir(proc) : nullptr) {
      const std::string pid = entry->d_name;
      if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
      if (Link("/proc/" + pid + "/exe") == binary && Link("/proc/" + pid + "/cwd") == dir_)
        found = std::stoi(pid);
    }
    if (proc) closedir(proc);
    return found;
  }
  static std::string Link(const std::string& path) {
    char target[PATH_MAX];
    ssize_t n = readlink(path.c_str(), target, sizeof target);
    return n > 0 ? std::string(target, static_cast<size_t>(n)) : "";
  }
  // The state letter of /proc/PID/stat: 'T' stopped.
  char State() const {
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t end = text.rfind(')');
    return end == std::string::npos || end + 2 >= text.size() ? '?' : text[end + 2];
  }
  testing::AssertionResult WaitStopped() {
    return term_.WaitFor([&] { return State() == 'T'; }, "portlux stopped");
  }

  // The program has the terminal raw: Ctrl-C is a key for the line, not a
  // signal, and Esc ends the program at once.
  void ExpectKeysThenEscWork() {
    ASSERT_TRUE(term_.WaitFor([&] { return !(term_.CurrentTermios().c_lflag & (ICANON | ISIG)); },
                              "the terminal raw again"));
    term_.Type("k\x03");
    ASSERT_TRUE(WaitForLineBytes("k\x03"));
    term_.Type("\x1b");
    ASSERT_TRUE(term_.WaitFor([&] { return !term_.AltScreen(); }, "the terminal given back at the end"));
    ASSERT_TRUE(ShellAnswers());
    Run("echo status-$?-end");
    EXPECT_TRUE(term_.WaitFor([&] { return term_.ScreenContains("status-0-end"); }, "exit status 0"));
    ExpectLineReleased();
  }

  pid_t pid_ = -1;
  int marks_ = 0;
  std::string answer_;  // the last one the shell gave
};

TEST_F(JobControlE2e, SigtstpGivesTheTerminalBackAndFgTakesItAgain) {
  ASSERT_TRUE(StartShell());
  Run(PORTLUX_BINARY);
  ASSERT_TRUE(PassStartupDialog());
  ASSERT_TRUE(WaitForLineOpen());
  ASSERT_TRUE(FindPortlux());

  kill(pid_, SIGTSTP);
  ASSERT_TRUE(WaitStopped());
  EXPECT_TRUE(term_.WaitFor([&] { return !term_.AltScreen() && term_.CursorVisible(); },
                            "the terminal given back"));
  EXPECT_TRUE(term_.WaitFor([&] { return term_.ScreenContains("Stopped"); }, "the shell's notice"));
  ASSERT_TRUE(ShellAnswers()) << "the shell has not got the terminal";

  Run("fg");
  ASSERT_TRUE(MainScreenDrawn());
  EXPECT_TRUE(term_.AltScreen());
  ExpectKeysThenEscWork();
}

// SIGSTOP cannot be caught: the terminal stays as it was, and the shell puts
// its own modes on it. After fg the program takes it again.
TEST_F(JobControlE2e, AfterSigstopFgTakesTheTerminalAgain) {
  ASSERT_TRUE(StartShell());
  Run(PORTLUX_BINARY);
  ASSERT_TRUE(PassStartupDialog());
  ASSERT_TRUE(WaitForLineOpen());
  ASSERT_TRUE(FindPortlux());

  kill(pid_, SIGSTOP);
  ASSERT_TRUE(WaitStopped());
  ASSERT_TRUE(ShellAnswers());

  Run("fg");
  ASSERT_TRUE(term_.WaitFor([&] { return !term_.ScreenContains(answer_); },
                            "the shell's lines drawn over"));
  ASSERT_TRUE(MainScreenDrawn());
  ExpectKeysThenEscWork();
}

TEST_F(JobControlE2e, StartedInTheBackgroundItWaitsStoppedUntilFg) {
  ASSERT_TRUE(StartShell());
  Run(std::string(PORTLUX_BINARY) + " &");
  ASSERT_TRUE(FindPortlux());
  ASSERT_TRUE(WaitStopped());
  ASSERT_TRUE(ShellAnswers()) << "the shell lost its terminal";
  EXPECT_FALSE(term_.AltScreen()) << "the terminal was taken from the background";
  EXPECT_TRUE(line_.Termios().c_lflag & ICANON) << "COM1 was taken from the background";

  Run("fg");
  ASSERT_TRUE(PassStartupDialog());
  ASSERT_TRUE(WaitForLineOpen());
  ExpectKeysThenEscWork();
}

}  // namespace
