#include "platform/host/host_exec.h"

#include <fcntl.h>
#include <langinfo.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/host/curses_wide.h"
#include "platform/host/terminal_signals.h"

extern char** environ;

namespace {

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

// In the child after the fork: async-signal-safe calls only.
[[noreturn]] void StartChild(const ExecArrays& arrays, bool ownGroup, int report) {
  if (ownGroup) {
    setpgid(0, 0);
    tcsetpgrp(STDIN_FILENO, getpid());  // SIGTTOU is still blocked here
  }
  ResetSignalsForChild();
  MarkAllCloseOnExec();
  execve(arrays.argv[0], arrays.argv.data(), arrays.envp.data());
  const int error = errno;
  if (write(report, &error, sizeof error) < 0) {
  }
  _exit(127);
}

// The errno exec failed with, or 0 once the pipe closed on a successful
// exec.
int ExecResult(int report) {
  int error = 0;
  ssize_t n;
  do {
    n = read(report, &error, sizeof error);
  } while (n < 0 && errno == EINTR);
  return n == static_cast<ssize_t>(sizeof error) ? error : 0;
}

void WaitForChild(pid_t pid) {
  for (;;) {
    int status = 0;
    const pid_t r = waitpid(pid, &status, WUNTRACED);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 || !WIFSTOPPED(status)) return;
    kill(-pid, SIGCONT);
    kill(pid, SIGCONT);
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
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return errno;
  // A group of its own only where the program has the terminal's
  // foreground, so that the child can have it in turn.
  const bool ownGroup = tcgetpgrp(STDIN_FILENO) == getpgrp();
  // Handing the foreground on and taking it back are done from a group
  // that does not have it at that moment, which SIGTTOU would stop; the
  // child inherits the block until it resets its signals.
  sigset_t ttou, before;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigprocmask(SIG_BLOCK, &ttou, &before);
  giveBack();
  ShowScreenText(child.screenText);
  const pid_t pid = fork();
  if (pid == 0) StartChild(arrays, ownGroup, report[1]);
  const int forkError = pid < 0 ? errno : 0;
  close(report[1]);
  int error = forkError;
  if (pid > 0) {
    if (ownGroup) {
      setpgid(pid, pid);  // as the child does: whichever runs first
      tcsetpgrp(STDIN_FILENO, pid);
    }
    error = ExecResult(report[0]);
    WaitForChild(pid);
    if (ownGroup) tcsetpgrp(STDIN_FILENO, getpgrp());
  }
  close(report[0]);
  sigprocmask(SIG_SETMASK, &before, nullptr);
  takeAgain();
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
