#include "tests/e2e/line_pty.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <climits>

LinePty::LinePty() {
  char name[PATH_MAX];
  if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
    master_ = slave_ = -1;
    return;
  }
  path_ = name;
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave_, F_SETFD, FD_CLOEXEC);
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  tcgetattr(master_, &initial_);
}

LinePty::~LinePty() {
  if (master_ >= 0) close(master_);
  if (slave_ >= 0) close(slave_);
}

size_t LinePty::Write(std::string_view bytes) {
  size_t written = 0;
  while (written < bytes.size()) {
    ssize_t n = write(master_, bytes.data() + written, bytes.size() - written);
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  return written;
}

void LinePty::Drain(std::string* received) {
  char buffer[4096];
  for (;;) {
    ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) return;
    received->append(buffer, static_cast<size_t>(n));
  }
}

termios LinePty::Termios() const {
  termios t{};
  tcgetattr(master_, &t);
  return t;
}

int LinePty::ExclusiveFlag() const {
  int flag = -1;
  if (ioctl(slave_, TIOCGEXCL, &flag) != 0) return -1;
  return flag;
}

bool LinePty::CanLock() const {
  int fd = open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  bool locked = flock(fd, LOCK_EX | LOCK_NB) == 0;
  close(fd);
  return locked;
}
