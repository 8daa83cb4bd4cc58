/*
 * Makes pseudo-terminal pairs, and child processes that hold a tty in a session of their own. The
 * child reports one byte over a pipe and the constructor waits for it, so Holds() is settled once
 * the object exists.
 */
#include "tests/support/pseudo_terminal.h"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>

Pty::Pty() {
  char name[PATH_MAX];
  if (openpty(&master, &slave, name, nullptr, nullptr) != 0) {
    master = slave = -1;
    return;
  }
  path = name;
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  fcntl(master, F_SETFD, FD_CLOEXEC);
  fcntl(slave, F_SETFD, FD_CLOEXEC);
}

void Pty::Close() {
  if (master >= 0) close(master);
  if (slave >= 0) close(slave);
  // The -1 values let the destructor call Close() again without closing a reused descriptor
  // number.
  master = slave = -1;
}

termios Pty::Termios() const {
  termios t{};
  tcgetattr(master, &t);
  return t;
}

SessionOnTerminal::SessionOnTerminal(const std::string& path) {
  int ready[2];
  if (pipe(ready) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    close(ready[0]);
    setsid();
    // Without O_NOCTTY a session leader's first tty becomes its terminal.
    int fd = open(path.c_str(), O_RDWR);
    char ok = fd >= 0 && ioctl(fd, TIOCSCTTY, 0) == 0 ? 1 : 0;
    if (write(ready[1], &ok, 1) != 1) _exit(1);
    for (;;) pause();
  }
  // The parent drops its write end, or the read below would never see end-of-file if the child
  // died before reporting.
  close(ready[1]);
  char ok = 0;
  holds_ = pid_ > 0 && read(ready[0], &ok, 1) == 1 && ok == 1;
  close(ready[0]);
}

void SessionOnTerminal::End() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
  holds_ = false;
}
