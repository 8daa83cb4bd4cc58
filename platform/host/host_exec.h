// Load-and-execute on the user's terminal: a child process started with
// the terminal handed to it, waited for, and the terminal taken back.
//
// How it works. The terminal host gives the terminal back (its normal mode,
// the normal screen) and the screen's text is written on it, cleared first
// as the PC's screen was. The child is forked into a process group of its
// own, which is made the terminal's foreground group: Ctrl-C, Ctrl-\ and
// Ctrl-Z typed there reach the child alone, never the program, which waits
// in the background group with SIGTTOU blocked, so that it may take the
// terminal back. A child stopped by Ctrl-Z is continued, as DOS knows no
// stopped programs. In the child, signals are reset to their defaults and
// every descriptor but the terminal's is closed at exec. Whether exec worked is
// reported through a pipe that exec closes. When the child has ended, the
// program's group is the foreground again and the host takes the terminal
// back and draws it afresh at its current size (a resize that came while
// the child ran is seen then).
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/pc/host.h"

// 0 when the child was started (whatever its own exit code), otherwise the
// errno that kept it from starting. `giveBack` and `takeAgain` hand the
// terminal over and take it back; both run whether or not the child starts.
int RunChildOnTerminal(const ChildProgram& child, const std::function<void()>& giveBack,
                       const std::function<void()>& takeAgain);

// The process environment, "NAME=value" each.
std::vector<std::string> ProcessEnvironment();
// The user's command processor: SHELL when it names an executable file,
// else the login shell of the user's account, else /bin/sh.
std::string UsersShell();
