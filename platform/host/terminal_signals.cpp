#include "platform/host/terminal_signals.h"

#include <unistd.h>

#include <cstring>

#include "platform/keyboard.h"
#include "platform/pc/line_backend.h"

namespace {

constexpr int kWakeSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGWINCH};
constexpr int kIgnoredSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

volatile sig_atomic_t resizeRequested = 0;
volatile sig_atomic_t crashing = 0;

sigset_t originalMask;
sigset_t waitMask;

// Everything the crash handler uses is set up in advance: it only reads.
struct CrashCleanup {
  LineBackend* lines[2];
  termios terminal;
  bool haveTerminal;
  char reset[256];
  size_t resetLength;
};
CrashCleanup cleanup;
volatile sig_atomic_t cleanupArmed = 0;

void OnBreak(int) { NoteBreakFromSignal(); }
void OnResize(int) { resizeRequested = 1; }

void WriteAll(int fd, const char* bytes, size_t length) {
  while (length > 0) {
    ssize_t n = write(fd, bytes, length);
    if (n <= 0) return;
    bytes += n;
    length -= static_cast<size_t>(n);
  }
}

// Signal-safe calls only. SA_RESETHAND has already put the default action
// back, and SA_NODEFER lets the re-raised signal through at once.
void OnCrash(int sig) {
  if (!crashing) {
    crashing = 1;
    if (cleanupArmed) {
      for (LineBackend* line : cleanup.lines)
        if (line) line->EmergencyRelease();
      if (cleanup.haveTerminal) tcsetattr(STDIN_FILENO, TCSANOW, &cleanup.terminal);
      WriteAll(STDOUT_FILENO, cleanup.reset, cleanup.resetLength);
    }
  }
  signal(sig, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(sig);
}

void Handle(int sig, void (*handler)(int), int flags) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  // A wake-up handler must not be interrupted by another one mid-way.
  for (int wake : kWakeSignals) sigaddset(&action.sa_mask, wake);
  sigaction(sig, &action, nullptr);
}

}  // namespace

void InstallHostSignals() {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) Handle(sig, OnBreak, 0);
  Handle(SIGWINCH, OnResize, 0);
  for (int sig : kIgnoredSignals) Handle(sig, SIG_IGN, 0);
  for (int sig : kCrashSignals) Handle(sig, OnCrash, SA_RESETHAND | SA_NODEFER);

  sigset_t wake;
  sigemptyset(&wake);
  for (int sig : kWakeSignals) sigaddset(&wake, sig);
  sigprocmask(SIG_BLOCK, &wake, &originalMask);
  waitMask = originalMask;
  for (int sig : kWakeSignals) sigdelset(&waitMask, sig);
}

const sigset_t* WaitSignalMask() { return &waitMask; }

bool ResizeRequested() { return resizeRequested != 0; }

bool TakeResizeRequest() {
  if (!resizeRequested) return false;
  resizeRequested = 0;
  return true;
}

void SetCrashCleanup(LineBackend* com1, LineBackend* com2, const termios* terminal,
                     const char* reset, size_t resetLength) {
  cleanupArmed = 0;
  cleanup.lines[0] = com1;
  cleanup.lines[1] = com2;
  cleanup.haveTerminal = terminal != nullptr;
  if (terminal) cleanup.terminal = *terminal;
  if (resetLength > sizeof cleanup.reset) resetLength = sizeof cleanup.reset;
  std::memcpy(cleanup.reset, reset, resetLength);
  cleanup.resetLength = resetLength;
  cleanupArmed = 1;
}

void ClearCrashCleanup() { cleanupArmed = 0; }

void ResetSignalsForChild() {
  for (int sig : kWakeSignals) signal(sig, SIG_DFL);
  for (int sig : kIgnoredSignals) signal(sig, SIG_DFL);
  for (int sig : kCrashSignals) signal(sig, SIG_DFL);
  sigprocmask(SIG_SETMASK, &originalMask, nullptr);
}
