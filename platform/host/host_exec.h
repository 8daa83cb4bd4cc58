// Load-and-execute on the user's terminal: a child process started with
// the terminal handed to it, waited for, and the terminal taken back.
//
// How it works. The child is forked into a process group of its own and
// waits there, before its exec, until the program has made that group the
// terminal's foreground and given the terminal back (its normal mode, the
// normal screen, the screen's text written on it, cleared first as the PC's
// screen was). Only then does it exec. After it has ended the program takes
// the terminal again, raw, while still in the background, and only then
// makes its own group the foreground. So the terminal is never in its
// normal mode while the program's group has it: Ctrl-C, Ctrl-\ and Ctrl-Z
// typed at any moment of the hand-over are the child's, never the
// program's (one the kernel delivers late, when the program has the
// foreground again, is let pass: terminal_signals.h). Handing the foreground on and taking it back are done with
// SIGTTOU blocked, as the program is in the background group meanwhile.
//
// In the child, signals are reset to their defaults at once (a key's signal
// before the exec acts on it as on any program) and every descriptor but
// the terminal's is closed at exec. Whether exec worked is reported
// through a pipe that exec closes. A child that is stopped, before its exec
// or after, is continued, as DOS knows no stopped programs.
//
// The wait wakes on the exec report, on SIGCHLD and on the break signals.
// A break (SIGTERM, SIGHUP when the terminal is closed, SIGINT from kill)
// ends the child's process group as a hangup would: SIGHUP and SIGCONT,
// and SIGKILL for whatever is still there after a short grace. The
// terminal is taken back as after a normal end; the caller then acts on
// the break. When the child has ended, the terminal is drawn afresh at its
// current size (a resize that came while the child ran is seen then).
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/pc/host.h"

// 0 when the child was started (whatever its own exit code), otherwise the
// errno that kept it from starting. `giveBack` hands the terminal over once
// the child is there to take it, `takeAgain` takes it back after the child
// has ended; neither runs when no child could be made.
int RunChildOnTerminal(const ChildProgram& child, const std::function<void()>& giveBack,
                       const std::function<void()>& takeAgain);

// The process environment, "NAME=value" each.
std::vector<std::string> ProcessEnvironment();
// The user's command processor: SHELL when it names an executable file,
// else the login shell of the user's account, else /bin/sh.
std::string UsersShell();
