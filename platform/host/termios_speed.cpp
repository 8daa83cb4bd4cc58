// termios2 access. Only <asm/termbits.h> may define struct termios here.
#include "platform/host/termios_speed.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cerrno>

#if defined(TCGETS2) && defined(BOTHER)

static_assert(NCCS >= kKernelControlChars, "kernel termios has fewer control characters");

int ApplyTermiosWithSpeed(int fd, const KernelTermiosFields& fields, uint32_t baud) {
  struct termios2 t {};
  // Starts from what the kernel holds, so whatever the fields don't carry, such as control
  // characters past the first 19, goes back unchanged.
  if (ioctl(fd, TCGETS2, &t) != 0) return errno;
  t.c_iflag = fields.iflag;
  t.c_oflag = fields.oflag;
  t.c_lflag = fields.lflag;
  t.c_line = fields.line;
  for (int i = 0; i < kKernelControlChars; ++i) t.c_cc[i] = fields.cc[i];
  // Both old speed codes must go first: BOTHER ORed onto a leftover code would name some other
  // speed. With BOTHER in the output and the input half, the kernel takes the numbers in c_ospeed
  // and c_ispeed.
  t.c_cflag = fields.cflag & ~(CBAUD | CIBAUD);
  t.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
  t.c_ispeed = baud;
  t.c_ospeed = baud;
  if (ioctl(fd, TCSETS2, &t) != 0) return errno;
  return 0;
}

uint32_t ReadTermiosSpeed(int fd) {
  struct termios2 t {};
  if (ioctl(fd, TCGETS2, &t) != 0) return 0;
  return t.c_ospeed;
}

#else

int ApplyTermiosWithSpeed(int, const KernelTermiosFields&, uint32_t) { return ENOTSUP; }
uint32_t ReadTermiosSpeed(int) { return 0; }

#endif
