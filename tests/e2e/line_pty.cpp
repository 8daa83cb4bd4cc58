/*
 * Plays COM1's far side through the pty's master: bytes go in and out there, while the exclusive
 * flag and the lock are probed from the slave side.
 */
#include "tests/e2e/line_pty.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

LinePty::LinePty() {
  if (Ok()) initial_ = pty_.Termios();
}

size_t LinePty::Write(std::string_view bytes) {
  size_t written = 0;
  while (written < bytes.size()) {
    ssize_t n = write(pty_.master, bytes.data() + written, bytes.size() - written);
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  return written;
}

void LinePty::Drain(std::string* received) {
  char buffer[4096];
  for (;;) {
    ssize_t n = read(pty_.master, buffer, sizeof buffer);
    if (n <= 0) return;
    received->append(buffer, static_cast<size_t>(n));
  }
}

int LinePty::ExclusiveFlag() const {
  int flag = -1;
  if (ioctl(pty_.slave, TIOCGEXCL, &flag) != 0) return -1;
  return flag;
}

bool LinePty::CanLock() const {
  // flock conflicts between separate opens, so the probe needs its own; a tty under TIOCEXCL may
  // refuse even that open, which also gives false.
  int fd = open(pty_.path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  bool locked = flock(fd, LOCK_EX | LOCK_NB) == 0;
  close(fd);
  return locked;
}
