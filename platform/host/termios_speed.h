// Line speeds that have no classic B-constant (250000, 28800, 23040 ...)
// go through the kernel's termios2 interface (BOTHER). Its header clashes
// with <termios.h>, so it lives alone in termios_speed.cpp and this header
// passes the settings as plain fields.
#pragma once
#include <cstdint>

// The kernel's own control-character array is shorter than glibc's.
constexpr int kKernelControlChars = 19;

struct KernelTermiosFields {
  uint32_t iflag = 0;
  uint32_t oflag = 0;
  uint32_t cflag = 0;  // the speed bits are replaced
  uint32_t lflag = 0;
  uint8_t line = 0;
  uint8_t cc[kKernelControlChars] = {};
};

// Applies all fields at once with `baud` as input and output speed.
// Returns 0 or an errno value (ENOTSUP where termios2 does not exist).
int ApplyTermiosWithSpeed(int fd, const KernelTermiosFields& fields, uint32_t baud);

// The output speed the kernel reports for the line, 0 when it cannot say.
uint32_t ReadTermiosSpeed(int fd);
