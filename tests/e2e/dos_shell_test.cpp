// The DOS shell through the real terminal: Alt-X hands the terminal to the
// program COMSPEC names, in its normal mode and with the line released, and
// takes it back to the same main screen with the line held again; DTR is
// low at the far port while the child runs and high again after; Ctrl-C
// there is the child's; the keys that signal, typed throughout the
// hand-over, never reach Portlux; a break or the window closing while the
// child runs ends the child's process group, then Portlux; a resize
// meanwhile is seen on return; a program that cannot be started leaves the
// screen as it was, with the message.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/pc/keyboard.h"
#include "tests/e2e/far_com_port.h"
#include "tests/e2e/portlux_fixture.h"
#include "tests/support/loopback_listener.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* kShellLine = "Enter 'EXIT' to return to Portlux...";
// A hangup or a break during the escape is answered within a second.
constexpr std::chrono::milliseconds kWithinASecond = 1000ms;

class DosShellE2e : public PortluxE2e {
 protected:
  // Portlux as the fixture starts it (or as `program` does), with COMSPEC
  // set to `comspec`.
  testing::AssertionResult StartWithComspec(const std::string& comspec,
                                            const std::string& program = PORTLUX_BINARY) {
    const std::vector<std::string> env = {
        "TERM=xterm-256color",       "LANG=C.UTF-8", "PATH=/usr/bin:/bin", "HOME=" + dir_,
        "PORTLUX_COM1=" + line_.SlavePath(), "PORTLUX_COM2=none", "PORTLUX_LINE_TIMING=off",
        "COMSPEC=" + comspec,        "PS1=$ "};
    testing::AssertionResult started = term_.Start(program, env, dir_, 80, 26);
    if (!started) return started;
    return PassStartupDialog();
  }
  // A shell script in the test's folder, named in small letters.
  std::string Script(const std::string& name, const std::string& body) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path) << "#!/bin/sh\n" << body;
    chmod(path.c_str(), 0755);
    return path;
  }
  std::vector<std::string> MainScreen() const {
    std::vector<std::string> rows;
    for (int row = 1; row <= 25; ++row) rows.push_back(term_.ScreenText(row));
    return rows;
  }
  testing::AssertionResult ScreenIs(const std::vector<std::string>& rows) {
    return term_.WaitFor([&] { return MainScreen() == rows; }, "the main screen as before Alt-X");
  }
  // The host status row says COM1 is held with DTR raised.
  testing::AssertionResult DtrShown() {
    return term_.WaitFor(
        [&] {
          const std::string status = term_.ScreenText(26);
          return status.find("DTR") != std::string::npos && status.find("connected") != std::string::npos;
        },
        "COM1 connected with DTR on the status row");
  }
  bool LineReleased() const { return line_.ExclusiveFlag() == 0 && line_.CanLock(); }
  // Portlux with /bin/sh as COMSPEC, its main screen taken into `before`,
  // then Alt-X until the shell's prompt shows below the screen's line.
  testing::AssertionResult ShellFromTheMainScreen(std::vector<std::string>& before) {
    testing::AssertionResult ok = StartWithComspec("/bin/sh");
    if (ok) ok = WaitForLineOpen();
    if (!ok) return ok;
    before = MainScreen();
    term_.Type("\x1bx");
    ok = term_.WaitForText(2, 1, "$ ");  // on the line after the screen's text
    return ok ? term_.WaitForText(1, 1, kShellLine) : ok;
  }
};

// A process as /proc shows it.
struct Process {
  pid_t pid = 0;
  std::string argv;  // words NUL-separated
  char state = '?';  // 'T' stopped, 'Z' ended but not yet reaped
  long pgrp = 0, tpgid = 0;
};

// A file of /proc, "" when its process has gone meanwhile (reading it may
// fail then).
std::string ProcFile(const std::filesystem::path& path) {
  std::string text;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
  close(fd);
  return text;
}

std::vector<Process> Processes() {
  std::vector<Process> all;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = ProcFile(entry.path() / "stat");
    const size_t end = stat.rfind(')');
    if (end == std::string::npos) continue;
    Process p;
    p.pid = std::stoi(name);
    std::istringstream fields(stat.substr(end + 2));
    long ppid = 0, session = 0, tty = 0;
    fields >> p.state >> ppid >> p.pgrp >> session >> tty >> p.tpgid;
    p.argv = ProcFile(entry.path() / "cmdline");
    all.push_back(p);
  }
  return all;
}

// The processes of group `pgrp` that still run (an ended one may wait to
// be reaped by whoever inherited it).
int LiveMembers(pid_t pgrp) {
  int live = 0;
  for (const Process& p : Processes()) live += p.pgrp == pgrp && p.state != 'Z' && p.state != 'X';
  return live;
}

// A process whose command line is `argv` runs in its terminal's
// foreground process group.
bool RunsInTheForeground(const std::string& argv) {
  for (const Process& p : Processes())
    if (p.argv == argv && p.pgrp == p.tpgid) return true;
  return false;
}

TEST_F(DosShellE2e, TheChildHasTheTerminalAndTheLineIsReleasedUntilItEnds) {
  // The child leaves a marker, says so after the screen's line and waits
  // for a line typed on the terminal.
  const std::string script =
      Script("shell.sh", "echo ran > marker.txt\nprintf 'child ready'\nread answer\necho \"$answer\" > answer.txt\n");
  ASSERT_TRUE(StartWithComspec(script));
  ASSERT_TRUE(WaitForLineOpen());
  line_.Write("rx");
  ASSERT_TRUE(WaitForCount(kInColumn, "    2"));
  // The hex area too: a frame may be drawn between a byte's count and its
  // hex digits, and the screen is compared as it was before Alt-X.
  ASSERT_TRUE(term_.WaitForText(15, 3, "72 78"));
  ASSERT_TRUE(DtrShown());
  const std::vector<std::string> before = MainScreen();

  term_.Type("\x1bx");  // Alt-X
  ASSERT_TRUE(term_.WaitForText(2, 1, "child ready"));  // on the line after the screen's text
  ASSERT_TRUE(term_.WaitForText(1, 1, kShellLine));
  EXPECT_TRUE(std::filesystem::exists(dir_ + "/marker.txt"));
  EXPECT_FALSE(term_.AltScreen()) << "the child writes on the normal screen";
  const termios mode = term_.CurrentTermios();
  EXPECT_TRUE(mode.c_lflag & ICANON) << "the child's terminal is in its normal mode";
  EXPECT_TRUE(mode.c_lflag & ECHO);
  EXPECT_TRUE(mode.c_lflag & ISIG);
  // The port is closed: DTR dropped and the tty given back to others
  // (a pty has no modem lines to read DTR from).
  EXPECT_TRUE(LineReleased()) << "COM1 still held while the child runs";
  ExpectLineReleased();

  term_.Type("yes\r");
  ASSERT_TRUE(ScreenIs(before));
  EXPECT_TRUE(term_.AltScreen());
  ASSERT_TRUE(WaitForLineOpen());
  EXPECT_EQ(line_.ExclusiveFlag(), 1) << "COM1 held again";
  EXPECT_TRUE(DtrShown());
  std::ifstream answer(dir_ + "/answer.txt");
  std::string typed;
  std::getline(answer, typed);
  EXPECT_EQ(typed, "yes");
  // The program goes on: a typed key reaches the line.
  term_.Type("k");
  EXPECT_TRUE(WaitForLineBytes("k"));
}

TEST_F(DosShellE2e, DtrIsLowAtTheFarPortWhileTheChildRunsAndHighAfterwards) {
  FarComPort far;
  ASSERT_TRUE(far.Ok());
  const std::string script = Script("shell.sh", "echo ran > marker.txt\nprintf 'child ready'\nread answer\n");
  RunOptions options;
  options.com1 = far.Mapping();
  options.env = {"COMSPEC=" + script};
  ASSERT_TRUE(StartToMainScreen(options));
  ASSERT_TRUE(term_.WaitFor(
      [&] {
        far.Poll();
        return far.LastDtr(0) == 1;
      },
      "DTR on at the far port"));
  const std::vector<std::string> before = MainScreen();

  term_.Type("\x1bx");  // Alt-X
  ASSERT_TRUE(term_.WaitForText(2, 1, "child ready"));
  // DTR dropped, then the line closed: nothing reaches the far port while
  // the child runs.
  ASSERT_TRUE(term_.WaitFor(
      [&] {
        far.Poll();
        return !far.Connected();
      },
      "the connection closed"));
  EXPECT_EQ(far.LastDtr(0), 0) << "DTR not dropped before the line closed";
  EXPECT_TRUE(std::filesystem::exists(dir_ + "/marker.txt"));
  far.Poll();
  EXPECT_EQ(far.Connections(), 1u) << "the line opened while the child runs";

  term_.Type("\r");  // the script ends
  ASSERT_TRUE(ScreenIs(before));
  EXPECT_TRUE(term_.WaitFor(
      [&] {
        far.Poll();
        return far.Connections() == 2 && far.LastDtr(1) == 1;
      },
      "DTR on again at the far port"));
  EXPECT_TRUE(far.Connected());
}

TEST_F(DosShellE2e, CtrlCEndsTheChildsCommandNotPortlux) {
  std::vector<std::string> before;
  ASSERT_TRUE(ShellFromTheMainScreen(before));
  term_.Type("sleep 987\r");
  using namespace std::string_literals;
  ASSERT_TRUE(term_.WaitFor([&] { return RunsInTheForeground("sleep\0" "987\0"s); },
                            "the shell's sleep in the foreground"));
  term_.Type("\x03");
  // The shell takes the next command at once: the sleep has ended.
  term_.Type("echo back-$((20+22))\r");
  ASSERT_TRUE(term_.WaitFor([&] { return term_.ScreenContains("back-42"); }, "the shell after Ctrl-C",
                            std::chrono::milliseconds(10000)));
  term_.Type("exit\r");
  ASSERT_TRUE(ScreenIs(before));
  term_.Type("k");
  EXPECT_TRUE(WaitForLineBytes("k")) << "Portlux still running";
}

TEST_F(DosShellE2e, AResizeWhileTheChildRunsIsSeenOnReturn) {
  std::vector<std::string> before;
  ASSERT_TRUE(ShellFromTheMainScreen(before));
  term_.Resize(60, 20);
  term_.Type("exit\r");
  ASSERT_TRUE(term_.WaitFor([&] { return term_.ScreenContains("80 x 24"); },
                            "a request to enlarge to 80 x 24"));
  term_.Resize(80, 26);
  EXPECT_TRUE(ScreenIs(before));
}

TEST_F(DosShellE2e, AProgramThatCannotStartLeavesTheScreenWithTheMessage) {
  ASSERT_TRUE(StartWithComspec(dir_ + "/nofolder/sh"));
  ASSERT_TRUE(WaitForLineOpen());
  const std::vector<std::string> before = MainScreen();
  term_.Type("\x1bx");
  ASSERT_TRUE(term_.WaitForText(13, 27, " MSDOS result code: 3"));
  EXPECT_TRUE(term_.WaitForText(11, 26, "╔"));
  EXPECT_TRUE(term_.WaitForText(15, 53, "╝"));
  EXPECT_TRUE(term_.AltScreen()) << "the terminal left the program's screen";
  for (int row : {1, 10, 16, 25}) EXPECT_EQ(term_.ScreenText(row), before[static_cast<size_t>(row - 1)]) << row;
  ASSERT_TRUE(ScreenIs(before));  // after the three seconds
  EXPECT_TRUE(DtrShown());
  term_.Type("k");
  EXPECT_TRUE(WaitForLineBytes("k"));
}

// The keys that signal in a terminal's normal mode, typed without a pause
// from Alt-X on with a child that ends at once, so that every moment of
// the hand-over, there and back, gets some: the signal is the child's (or
// nobody's), never Portlux's, which neither ends nor stops nor waits.
// Portlux is started by a shell with job control, which gives it a process
// group of its own that a stop does stop (the kernel drops the stops of a
// session leader's group: nobody could continue it).
struct HandOverKey {
  const char* name;
  char byte;
};
void PrintTo(const HandOverKey& key, std::ostream* os) { *os << key.name; }

class HandOverKeyE2e : public DosShellE2e, public testing::WithParamInterface<HandOverKey> {
 protected:
  bool MainScreenShown() const {
    return term_.TextAt(13, 1, 56) == kStatusKeys && term_.TextAt(25, 78, 1) == lastCorner_;
  }
  // What the shell says when Portlux has ended or stopped.
  bool PortluxGone() const { return term_.ScreenContains("portlux-ended-"); }
};

TEST_P(HandOverKeyE2e, DuringTheEscapeIsNeverPortluxs) {
  const rlimit noCore{0, 0};  // Ctrl-\ ends the child with a core
  setrlimit(RLIMIT_CORE, &noCore);
  const std::string starter =
      Script("start.sh", "set -m\n" + std::string(PORTLUX_BINARY) + "\necho \"portlux-ended-$?\"\nread answer\n");
  ASSERT_TRUE(StartWithComspec("/bin/true", starter));
  ASSERT_TRUE(WaitForLineOpen());
  const std::string key(1, GetParam().byte);
  for (int run = 1; run <= 20; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const int entered = term_.AltScreenEntered();
    term_.Type("\x1bx");  // Alt-X
    ASSERT_TRUE(term_.TypeEveryUntil(
        key, 0ms, [&] { return PortluxGone() || (term_.AltScreenEntered() > entered && MainScreenShown()); },
        "the main screen drawn again after the child"));
    ASSERT_FALSE(PortluxGone()) << term_.Dump();
  }
  term_.Type("k");
  EXPECT_TRUE(term_.WaitFor(
      [&] {
        const std::string& received = LineReceived();
        return !received.empty() && received.back() == 'k';
      },
      "a key typed after the escapes on COM1"));
}

INSTANTIATE_TEST_SUITE_P(Keys, HandOverKeyE2e,
                         testing::Values(HandOverKey{"CtrlC", '\x03'}, HandOverKey{"CtrlBackslash", '\x1C'},
                                         HandOverKey{"CtrlZ", '\x1A'}),
                         [](const testing::TestParamInfo<HandOverKey>& key) { return key.param.name; });

// A child whose own child waits: the whole process group must go.
constexpr const char* kWaitingChild = "printf 'child ready'\nsleep 60\necho never\n";

class EscapeEndE2e : public DosShellE2e {
 protected:
  // A failed case leaves no child behind.
  void TearDown() override {
    if (group_ > 0) kill(-group_, SIGKILL);
    DosShellE2e::TearDown();
  }
  // Portlux started by `program`, Alt-X with `script` as the child, up to
  // where the child and its sleep run; the child's process group in group_.
  testing::AssertionResult ChildRunning(const std::string& program, const std::string& script) {
    testing::AssertionResult ok = StartWithComspec(Script("shell.sh", script), program);
    if (ok) ok = WaitForLineOpen();
    if (!ok) return ok;
    term_.Type("\x1bx");
    ok = term_.WaitForText(2, 1, "child ready");
    if (!ok) return ok;
    group_ = term_.ForegroundGroup();
    if (group_ == term_.Pid()) return testing::AssertionFailure() << "the child does not have the terminal";
    return term_.WaitFor([&] { return LiveMembers(group_) == 2; }, "the child and its sleep");
  }

  pid_t group_ = -1;
};

// A break sent to Portlux while the child runs: SIGTERM, SIGHUP, or SIGINT
// from kill (the terminal's keys reach the child alone). Portlux is started
// by a shell without job control, as `sh -c portlux` would, so that the
// terminal's foreground is seen to come back to the group that had it.
class EscapeBreakE2e : public EscapeEndE2e, public testing::WithParamInterface<int> {};

TEST_P(EscapeBreakE2e, EndsTheChildThenPortlux) {
  const std::string starter =
      Script("start.sh", std::string(PORTLUX_BINARY) + "\necho \"portlux-ended-$?\"\nread answer\n");
  ASSERT_TRUE(ChildRunning(starter, kWaitingChild));
  std::vector<pid_t> portlux;
  for (const Process& p : Processes())
    if (p.pgrp == term_.Pid() && p.pid != term_.Pid()) portlux.push_back(p.pid);
  ASSERT_EQ(portlux.size(), 1u) << "Portlux beside its shell";
  kill(portlux[0], GetParam());
  ASSERT_TRUE(term_.WaitFor([&] { return term_.ScreenContains("portlux-ended-130"); },
                            "Portlux ended as on a break", kWithinASecond));
  EXPECT_EQ(LiveMembers(group_), 0) << "the child's process group lives on";
  EXPECT_EQ(term_.ForegroundGroup(), term_.Pid()) << "the terminal left with the child's group";
  ExpectTerminalRestored();
  ExpectLineReleased();
}

INSTANTIATE_TEST_SUITE_P(Signals, EscapeBreakE2e, testing::Values(SIGTERM, SIGHUP, SIGINT),
                         [](const testing::TestParamInfo<int>& sig) { return sigabbrev_np(sig.param); });

// The window closed with Portlux as its session leader: only Portlux hears
// of it from the kernel, and it ends the child's group, SIGKILL where the
// child ignores SIGHUP.
struct ClosedWindow {
  const char* name;
  std::string script;
};
void PrintTo(const ClosedWindow& c, std::ostream* os) { *os << c.name; }

class ClosedWindowE2e : public EscapeEndE2e, public testing::WithParamInterface<ClosedWindow> {};

TEST_P(ClosedWindowE2e, EndsTheChildThenPortlux) {
  ASSERT_TRUE(ChildRunning(PORTLUX_BINARY, GetParam().script));
  term_.Close();
  ExitStatus status;
  ASSERT_TRUE(term_.WaitForExit(&status, kWithinASecond));
  EXPECT_TRUE(status.exited && status.code == kBreakExitCode) << testing::PrintToString(status);
  EXPECT_EQ(LiveMembers(group_), 0) << "the child's process group lives on";
  ExpectLineReleased();
}

INSTANTIATE_TEST_SUITE_P(Children, ClosedWindowE2e,
                         testing::Values(ClosedWindow{"Plain", kWaitingChild},
                                         ClosedWindow{"IgnoringSighup", std::string("trap '' HUP\n") + kWaitingChild}),
                         [](const testing::TestParamInfo<ClosedWindow>& c) { return c.param.name; });

}  // namespace
