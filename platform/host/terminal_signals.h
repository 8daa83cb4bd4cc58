// Signals of the terminal host.
//
// - SIGINT, SIGTERM, SIGHUP note a Ctrl-Break (NoteBreakFromSignal); the
//   program stops as a break stops it, through the normal exit path.
// - SIGWINCH asks for a resize, handled where the screen is drawn.
// - SIGTSTP, SIGTTIN, SIGTTOU are ignored: in raw mode the terminal sends
//   no job-control signals, and a stop from outside would leave the
//   terminal raw under the shell.
// - SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT: the crash path gives the
//   lines and the terminal back with signal-safe calls, then dies of the
//   signal as it would have.
//
// The four wake-up signals are blocked except inside the host's waits
// (ppoll with WaitSignalMask()), so a signal can never slip in between a
// flag test and a sleep.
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

// A SIGWINCH came since the last TakeResizeRequest.
bool ResizeRequested();
bool TakeResizeRequest();

// What the crash path restores: the lines' EmergencyRelease, the terminal's
// original settings (nullptr: none) and the bytes that take the terminal out
// of the program's screen. Copied; ClearCrashCleanup once restored normally.
void SetCrashCleanup(LineBackend* com1, LineBackend* com2, const termios* terminal,
                     const char* reset, size_t resetLength);
void ClearCrashCleanup();

// For a child process started from the program: default dispositions for
// the signals handled here and the process's original signal mask (to call
// between fork and exec).
void ResetSignalsForChild();
