// Signals of the terminal host. Every signal that would end the process
// gives the lines and the terminal back first; the job-control signals
// give the terminal back and take it again.
//
// - Break signals: SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGUSR2, SIGALRM and
//   the other signals whose default is to end the process without a core
//   (SIGVTALRM, SIGPROF, SIGPOLL, SIGPWR, SIGSTKFLT, the real-time ones)
//   note a Ctrl-Break (NoteBreakFromSignal): the program stops as a break
//   stops it, through the normal exit path.
// - Crash signals: SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, and the
//   others whose default is a core dump (SIGQUIT, SIGTRAP, SIGSYS,
//   SIGXCPU): the crash path gives the lines and the terminal back with
//   signal-safe calls, then dies of the signal as it would have.
// - SIGPIPE and SIGXFSZ are ignored: a write that fails is an error value
//   for the code that made it.
// - SIGTSTP asks for a stop: the host gives the terminal back and stops
//   (StopUntilContinued). SIGCONT, after that or after a SIGSTOP that
//   could not be caught, asks for the terminal to be taken again and the
//   screen redrawn. SIGTTIN and SIGTTOU keep their default (stop): a
//   process in the background waits for the foreground before it touches
//   the terminal (WaitForForeground). In raw mode the terminal itself
//   sends none of these: Ctrl-Z and Ctrl-C are keys.
// - SIGINT, SIGQUIT and SIGTSTP that the terminal driver sent and that
//   come while the terminal is in the program's modes, which make no
//   signals of keys, are let pass: they are keys typed for a child of the
//   shell escape that the kernel delivered late, after the program had
//   taken the terminal back.
// - SIGWINCH asks for a resize, handled where the screen is drawn.
// - SIGCHLD only ends the wait for a child of the shell escape
//   (ChildWaitSignalMask), which then looks at what the child did.
//
// The handlers only set flags. The wake-up signals (break, resize, stop,
// continue) are blocked except inside the host's waits (ppoll with
// WaitSignalMask()), so a signal can never slip in between a flag test and
// a sleep. SIGCHLD is blocked too; it and the break signals are open in
// the wait for a child of the shell escape (ChildWaitSignalMask).
#pragma once
#include <signal.h>
#include <termios.h>

#include <cstddef>

class LineBackend;

// Installs the handlers and blocks the wake-up signals. Before newterm, so
// that ncurses leaves these signals to us.
void InstallHostSignals();
// The signal mask for ppoll: the mask the process had, wake-up signals
// open.
const sigset_t* WaitSignalMask();
// Outside the waits: lets the wake-up signals that came meanwhile act now,
// through their handlers (a break signal notes a Ctrl-Break). One system
// call.
void TakePendingSignals();
// The signal mask for ppoll while a child runs: the break signals and
// SIGCHLD open, the others (resize, stop, continue) left for later.
const sigset_t* ChildWaitSignalMask();

// A SIGWINCH came since the last TakeResizeRequest.
bool ResizeRequested();
bool TakeResizeRequest();

// A SIGTSTP came since the last call.
bool TakeStopRequest();
// A SIGCONT came since the last call: the process was stopped (and may have
// been given a terminal in another state) and goes on.
bool TakeContinued();
// Stops the process as SIGTSTP's default does, and returns once it is
// continued. The continue is taken in: TakeContinued does not report it.
void StopUntilContinued();
// Returns at once while the process is in the terminal's foreground (or
// has no controlling terminal). In the background it stops, as a read from
// the terminal would stop it, until the shell brings it forward. False when
// it is in the background and cannot be stopped (an orphaned process
// group: no shell is there to bring it forward).
bool WaitForForeground();

// What the crash path restores: the lines' EmergencyRelease, the terminal's
// original settings (nullptr: none) and the bytes that take the terminal out
// of the program's screen. Copied; ClearCrashCleanup once restored normally.
void SetCrashCleanup(LineBackend* com1, LineBackend* com2, const termios* terminal,
                     const char* reset, size_t resetLength);
void ClearCrashCleanup();

// For a child process started from the program, between fork and exec:
// first default dispositions for the signals handled here (the mask stays
// as it is), then, just before exec, the process's original signal mask.
void DefaultSignalsForChild();
void RestoreSignalMaskForChild();
