#include "platform/host/host_exec.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/host/curses_wide.h"
#include "platform/host/terminal_signals.h"
#include "platform/pc/keyboard.h"

extern char** environ;

namespace {

// How long the child's process group has after SIGHUP before it is killed.
constexpr uint64_t kHangupGraceMs = 300;
// How often the grace looks whether the group has gone.
constexpr uint64_t kGroupLookMs = 10;

// argv and envp as exec takes them, built before the fork: after it the
// child may only make async-signal-safe calls.
struct ExecArrays {
  std::vector<std::string> strings;
  std::vector<char*> argv, envp;
};

void BuildArrays(const ChildProgram& child, ExecArrays& out) {
  out.strings.push_back(child.path);
  out.strings.insert(out.strings.end(), child.arguments.begin(), child.arguments.end());
  const size_t argc = out.strings.size();
  out.strings.insert(out.strings.end(), child.environment.begin(), child.environment.end());
  for (size_t i = 0; i < out.strings.size(); ++i)
    (i < argc ? out.argv : out.envp).push_back(out.strings[i].data());
  out.argv.push_back(nullptr);
  out.envp.push_back(nullptr);
}

bool Utf8Locale() { return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0; }

// The normal screen cleared and the PC screen's text on it; outside a
// UTF-8 locale what is not ASCII shows as '?'. The PC's command processor
// begins with a line end before its first prompt; a POSIX shell does not,
// so the platform writes it, and the prompt starts on a line of its own
// as it did on the PC.
void ShowScreenText(const std::string& text) {
  const char* clear = tigetstr(const_cast<char*>("clear"));
  if (clear != nullptr && clear != reinterpret_cast<const char*>(-1)) putp(clear);
  if (Utf8Locale()) {
    std::fwrite(text.data(), 1, text.size(), stdout);
  } else {
    for (unsigned char c : text)
      if (c < 0x80 || (c & 0xC0) == 0xC0) std::fputc(c < 0x80 ? c : '?', stdout);
  }
  if (!text.empty() && text.back() != '\n') std::fputs("\r\n", stdout);
  std::fflush(stdout);
}

void MarkAllCloseOnExec() {
  if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
  for (int fd = 3; fd < 1024; ++fd) fcntl(fd, F_SETFD, FD_CLOEXEC);
}

// In the child after the fork: async-signal-safe calls only. Signals act on
// it as on any program from the start; the exec waits until the program
// closes its end of the `go` pipe, having given the child the terminal.
[[noreturn]] void StartChild(const ExecArrays& arrays, const int go[2], int report) {
  DefaultSignalsForChild();
  close(go[1]);
  char byte;
  while (read(go[0], &byte, 1) < 0 && errno == EINTR) {
  }
  RestoreSignalMaskForChild();
  MarkAllCloseOnExec();
  execve(arrays.argv[0], arrays.argv.data(), arrays.envp.data());
  const int error = errno;
  if (write(report, &error, sizeof error) < 0) {
  }
  _exit(127);
}

// Reads the exec report without blocking. True once it is complete: `error`
// is then the errno exec failed with, or 0 when the pipe closed with
// nothing in it (a successful exec, or a child that ended before it).
bool ReadExecReport(int report, int& error) {
  int value = 0;
  ssize_t n;
  do {
    n = read(report, &value, sizeof value);
  } while (n < 0 && errno == EINTR);
  if (n < 0 && errno == EAGAIN) return false;
  error = n == static_cast<ssize_t>(sizeof value) ? value : 0;
  return true;
}

enum class ChildState { kRunning, kStopped, kEnded };

// What the child did since the last look; an end is reaped here.
ChildState LookAtChild(pid_t pid) {
  siginfo_t info{};
  if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WSTOPPED | WNOHANG) != 0)
    return errno == EINTR ? ChildState::kRunning : ChildState::kEnded;
  if (info.si_pid == 0) return ChildState::kRunning;
  return info.si_code == CLD_STOPPED || info.si_code == CLD_TRAPPED ? ChildState::kStopped
                                                                    : ChildState::kEnded;
}

// Signals go to the child's process group, or to the child alone where it
// runs in the program's group.
pid_t SignalTarget(pid_t pid, bool ownGroup) { return ownGroup ? -pid : pid; }

uint64_t MonotonicMillis() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1'000'000;
}

// Sleeps until a break signal or SIGCHLD comes, `fd` is readable (-1: no
// descriptor) or `ms` pass (negative: no limit).
void WaitForChildEvent(int fd, long ms) {
  pollfd p{fd, POLLIN, 0};
  const timespec timeout{ms / 1000, (ms % 1000) * 1'000'000};
  ppoll(&p, fd >= 0 ? 1 : 0, ms < 0 ? nullptr : &timeout, ChildWaitSignalMask());
}

// What a hangup does to a session's jobs: SIGHUP, and SIGCONT so that a
// stopped member sees it; whatever is still there after the grace gets
// SIGKILL. The other members are not this process's children and their end
// sends nothing here, so the grace looks at the group every few
// milliseconds. Returns with the child reaped.
void EndChild(pid_t pid, bool ownGroup, bool ended) {
  if (ended && !ownGroup) return;  // the child was all there was to end
  const pid_t target = SignalTarget(pid, ownGroup);
  kill(target, SIGHUP);
  kill(target, SIGCONT);
  const uint64_t deadline = MonotonicMillis() + kHangupGraceMs;
  for (;;) {
    if (!ended) {
      const ChildState state = LookAtChild(pid);
      if (state == ChildState::kStopped) kill(target, SIGCONT);
      ended = state == ChildState::kEnded;
    }
    if (ended && kill(target, 0) != 0) return;
    const uint64_t now = MonotonicMillis();
    if (now >= deadline) break;
    WaitForChildEvent(-1, static_cast<long>(std::min<uint64_t>(kGroupLookMs, deadline - now)));
  }
  kill(target, SIGKILL);
  while (!ended) ended = waitpid(pid, nullptr, 0) == pid || errno != EINTR;
}

// Waits for the child's end and its exec report, continuing it whenever it
// is stopped; a break ends the child (and its group) first. The errno exec
// failed with, or 0.
int AwaitChild(pid_t pid, bool ownGroup, int report) {
  int error = 0;
  bool reported = false;
  bool ended = false;
  for (;;) {
    if (!reported) reported = ReadExecReport(report, error);
    if (!ended) {
      const ChildState state = LookAtChild(pid);
      if (state == ChildState::kStopped) kill(SignalTarget(pid, ownGroup), SIGCONT);
      ended = state == ChildState::kEnded;
    }
    if (BreakPending()) {
      EndChild(pid, ownGroup, ended);
      ended = true;
    }
    if (ended) {
      // Its end closed the pipe: what it holds now is the whole report.
      if (!reported) ReadExecReport(report, error);
      return error;
    }
    WaitForChildEvent(reported ? -1 : report, -1);
  }
}

bool Executable(const char* path) {
  return path != nullptr && path[0] == '/' && access(path, X_OK) == 0;
}

}  // namespace

int RunChildOnTerminal(const ChildProgram& child, const std::function<void()>& giveBack,
                       const std::function<void()>& takeAgain) {
  ExecArrays arrays;
  BuildArrays(child, arrays);
  int report[2], go[2];
  if (pipe2(report, O_CLOEXEC | O_NONBLOCK) != 0) return errno;
  if (pipe2(go, O_CLOEXEC) != 0) {
    const int error = errno;
    close(report[0]);
    close(report[1]);
    return error;
  }
  // A group of its own only where the program has the terminal's
  // foreground, so that the child can have it in turn.
  const bool ownGroup = tcgetpgrp(STDIN_FILENO) == getpgrp();
  // Handing the foreground on and taking it back are done from a group
  // that does not have it at that moment, which SIGTTOU would stop.
  sigset_t ttou, before;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigprocmask(SIG_BLOCK, &ttou, &before);
  const pid_t pid = fork();
  if (pid == 0) StartChild(arrays, go, report[1]);
  int error = pid < 0 ? errno : 0;
  close(report[1]);
  close(go[0]);
  if (pid > 0) {
    // The terminal in its normal mode only once the child's group has it,
    // and raw again before the program's group has it back.
    if (ownGroup) {
      setpgid(pid, pid);
      tcsetpgrp(STDIN_FILENO, pid);
    }
    giveBack();
    ShowScreenText(child.screenText);
    close(go[1]);  // the child may exec now
    error = AwaitChild(pid, ownGroup, report[0]);
    takeAgain();
    if (ownGroup) tcsetpgrp(STDIN_FILENO, getpgrp());
  } else {
    close(go[1]);
  }
  close(report[0]);
  sigprocmask(SIG_SETMASK, &before, nullptr);
  return error;
}

std::vector<std::string> ProcessEnvironment() {
  std::vector<std::string> entries;
  for (char** e = environ; e && *e; ++e) entries.emplace_back(*e);
  return entries;
}

std::string UsersShell() {
  const char* shell = std::getenv("SHELL");
  if (Executable(shell)) return shell;
  if (const passwd* account = getpwuid(getuid()); account && Executable(account->pw_shell))
    return account->pw_shell;
  return "/bin/sh";
}
