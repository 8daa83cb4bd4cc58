#include "platform/host/terminal_signals.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/pc/keyboard.h"
#include "platform/pc/line_backend.h"
#include "platform/pc/session_log.h"

namespace {

// Ending the process without a core by default: a Ctrl-Break here. The
// real-time signals (SIGRTMIN..SIGRTMAX) join them; their numbers are known
// only at run time.
constexpr int kBreakSignals[] = {SIGINT,  SIGTERM, SIGHUP, SIGUSR1, SIGUSR2,  SIGALRM,
                                 SIGVTALRM, SIGPROF, SIGPOLL, SIGPWR, SIGSTKFLT};
// Ending it with a core by default: restored, then re-raised.
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS,  SIGFPE,  SIGILL, SIGABRT,
                                 SIGQUIT, SIGTRAP, SIGSYS, SIGXCPU};
constexpr int kIgnoredSignals[] = {SIGPIPE, SIGXFSZ};
// Besides the break signals, these wake the host's waits.
constexpr int kOtherWakeSignals[] = {SIGWINCH, SIGTSTP, SIGCONT};

volatile sig_atomic_t resizeRequested = 0;
volatile sig_atomic_t stopRequested = 0;
volatile sig_atomic_t continued = 0;
volatile sig_atomic_t crashing = 0;

sigset_t originalMask;
sigset_t wakeSignals;
sigset_t waitMask;
sigset_t childWaitMask;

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

template <class Each>
void ForEachBreakSignal(Each each) {
  for (int sig : kBreakSignals) each(sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) each(sig);
}

void OnBreak(int) { NoteBreakFromSignal(); }
void OnResize(int) { resizeRequested = 1; }
void OnContinue(int) { continued = 1; }
// Nothing to note: the wait it ends asks the child's state itself.
void OnChild(int) {}

void WriteAll(int fd, const char* bytes, size_t length) {
  while (length > 0) {
    ssize_t n = write(fd, bytes, length);
    if (n <= 0) return;
    bytes += n;
    length -= static_cast<size_t>(n);
  }
}

// Signal-safe calls only. SA_RESETHAND has already put the default action
// back, and SA_NODEFER lets the re-raised signal through at once. The
// terminal is put back only while it is this process's: in the background
// the shell has it.
void OnCrash(int sig) {
  if (!crashing) {
    crashing = 1;
    if (cleanupArmed) {
      SessionLogEmergencyFlush();
      for (LineBackend* line : cleanup.lines)
        if (line) line->EmergencyRelease();
      if (tcgetpgrp(STDIN_FILENO) == getpgrp()) {
        if (cleanup.haveTerminal) tcsetattr(STDIN_FILENO, TCSANOW, &cleanup.terminal);
        WriteAll(STDOUT_FILENO, cleanup.reset, cleanup.resetLength);
      }
    }
  }
  signal(sig, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(sig);
}

// The keys' signals (SIGINT, SIGQUIT, SIGTSTP). The program's own modes
// make no signals of keys, so one that the terminal driver sent
// (SI_KERNEL) and that is handled while those modes are on was typed in
// the normal mode for another group: during a hand-over to a child of the
// shell escape. The kernel acts on such a key a moment after it took it
// in, and signals the group that has the foreground by then, which may be
// the program's, just taken back; SIGINT and SIGTSTP then wait, blocked,
// for the program's next wait. The key was the child's, and is let pass.
// Sent by kill, they act as ever. (A key typed at the start, before the
// program's modes are set, is taken before they are: TakePendingSignals.)
bool KeyOfAHandOver(const siginfo_t* info) {
  if (info == nullptr || info->si_code != SI_KERNEL) return false;
  const int saved = errno;
  termios mode;
  const bool keysAreBytes = tcgetattr(STDIN_FILENO, &mode) == 0 && !(mode.c_lflag & ISIG);
  errno = saved;
  return keysAreBytes;
}

void OnKeyBreak(int, siginfo_t* info, void*) {
  if (!KeyOfAHandOver(info)) NoteBreakFromSignal();
}
void OnKeyStop(int, siginfo_t* info, void*) {
  if (!KeyOfAHandOver(info)) stopRequested = 1;
}
void OnKeyQuit(int sig, siginfo_t* info, void*) {
  if (!KeyOfAHandOver(info)) OnCrash(sig);
}

void HandleKeySignal(int sig, void (*handler)(int, siginfo_t*, void*), int flags) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_sigaction = handler;
  action.sa_flags = flags | SA_SIGINFO;
  action.sa_mask = wakeSignals;
  sigaction(sig, &action, nullptr);
}

void Handle(int sig, void (*handler)(int), int flags) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  action.sa_flags = flags;
  // A wake-up handler must not be interrupted by another one mid-way.
  action.sa_mask = wakeSignals;
  sigaction(sig, &action, nullptr);
}

void BlockOnly(int sig, int how) {
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  sigprocmask(how, &only, nullptr);
}

bool ContinuePending() {
  sigset_t pending;
  sigemptyset(&pending);
  sigpending(&pending);
  return continued || sigismember(&pending, SIGCONT) == 1;
}

// A SIGCONT that came while blocked is taken without its handler: the
// caller knows it went on.
void DiscardContinue() {
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, SIGCONT);
  const timespec zero{0, 0};
  while (sigtimedwait(&only, nullptr, &zero) == SIGCONT) {
  }
  continued = 0;
}

}  // namespace

void InstallHostSignals() {
  sigemptyset(&wakeSignals);
  ForEachBreakSignal([](int sig) { sigaddset(&wakeSignals, sig); });
  for (int sig : kOtherWakeSignals) sigaddset(&wakeSignals, sig);

  ForEachBreakSignal([](int sig) { Handle(sig, OnBreak, 0); });
  HandleKeySignal(SIGINT, OnKeyBreak, 0);
  Handle(SIGWINCH, OnResize, 0);
  HandleKeySignal(SIGTSTP, OnKeyStop, 0);
  Handle(SIGCONT, OnContinue, 0);
  Handle(SIGCHLD, OnChild, 0);
  for (int sig : kIgnoredSignals) Handle(sig, SIG_IGN, 0);
  for (int sig : kCrashSignals) Handle(sig, OnCrash, SA_RESETHAND | SA_NODEFER);
  // Kept when let pass, so not reset on entry: OnCrash resets it itself.
  HandleKeySignal(SIGQUIT, OnKeyQuit, SA_NODEFER);
  // Stops by the terminal's job control act as the kernel makes them.
  for (int sig : {SIGTTIN, SIGTTOU}) signal(sig, SIG_DFL);

  sigset_t blocked = wakeSignals;
  sigaddset(&blocked, SIGCHLD);
  sigprocmask(SIG_BLOCK, &blocked, &originalMask);
  waitMask = originalMask;
  ForEachBreakSignal([](int sig) { sigdelset(&waitMask, sig); });
  for (int sig : kOtherWakeSignals) sigdelset(&waitMask, sig);
  sigorset(&childWaitMask, &originalMask, &wakeSignals);
  ForEachBreakSignal([](int sig) { sigdelset(&childWaitMask, sig); });
  sigdelset(&childWaitMask, SIGCHLD);
}

const sigset_t* WaitSignalMask() { return &waitMask; }
const sigset_t* ChildWaitSignalMask() { return &childWaitMask; }

void TakePendingSignals() {
  const timespec zero{0, 0};
  ppoll(nullptr, 0, &zero, &waitMask);
}

bool ResizeRequested() { return resizeRequested != 0; }

bool TakeResizeRequest() {
  if (!resizeRequested) return false;
  resizeRequested = 0;
  return true;
}

bool TakeStopRequest() {
  if (!stopRequested) return false;
  stopRequested = 0;
  return true;
}

bool TakeContinued() {
  if (!continued) return false;
  continued = 0;
  return true;
}

void StopUntilContinued() {
  // SIGTSTP's own default action stops the process group as the shell
  // expects; in an orphaned group the kernel ignores it and this returns
  // at once.
  signal(SIGTSTP, SIG_DFL);
  BlockOnly(SIGTSTP, SIG_UNBLOCK);
  raise(SIGTSTP);
  BlockOnly(SIGTSTP, SIG_BLOCK);
  HandleKeySignal(SIGTSTP, OnKeyStop, 0);
  stopRequested = 0;
  DiscardContinue();
}

bool WaitForForeground() {
  for (;;) {
    const pid_t foreground = tcgetpgrp(STDIN_FILENO);
    if (foreground < 0 || foreground == getpgrp()) return true;
    // As a read from the terminal would: the process group stops until the
    // shell continues it, in the foreground or not (then once more).
    DiscardContinue();
    kill(0, SIGTTIN);
    if (!ContinuePending()) return false;  // never stopped: an orphaned group
    DiscardContinue();
  }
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

void DefaultSignalsForChild() {
  ForEachBreakSignal([](int sig) { signal(sig, SIG_DFL); });
  for (int sig : kOtherWakeSignals) signal(sig, SIG_DFL);
  for (int sig : kIgnoredSignals) signal(sig, SIG_DFL);
  for (int sig : kCrashSignals) signal(sig, SIG_DFL);
  signal(SIGCHLD, SIG_DFL);
}

void RestoreSignalMaskForChild() { sigprocmask(SIG_SETMASK, &originalMask, nullptr); }
