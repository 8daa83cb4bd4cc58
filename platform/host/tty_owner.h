// Whether a tty is free to be a serial line. Some character devices are
// never a line, whatever the path that leads to them: /dev/tty (the
// program's own terminal), /dev/console and /dev/ptmx (each open makes a
// new pty master). And a tty that is some session's controlling terminal
// belongs to that session: a shell in a terminal tab, a getty. This matters
// most where a line comes back: the kernel hands a freed pty number to the
// next terminal tab, and a line that waits for its /dev/pts/N would take
// over the new tab.
//
// The kernel answers TIOCGSID on a tty only to a process of the session it
// controls (or through the pty master), so other sessions are found by the
// terminal each process names in /proc/PID/stat. Where /proc hides other
// users' processes their sessions cannot be seen; their ttys are theirs by
// permission anyway.
#pragma once
#include <sys/types.h>

#include <string>

// Why the character device `device` is never a line ("the system console,
// not a line"), or "" when it may be one.
std::string NeverALine(dev_t device);

// Why the open tty `fd` (character device `device`) is not free: it is this
// program's own terminal, or the controlling terminal of another session;
// "" when no session has it.
std::string HeldBySession(int fd, dev_t device);

// Pseudo-terminal slaves (Unix98 majors 136-143, BSD-style 3).
bool IsPtySlave(dev_t device);
