// The far end of COM1: a pseudo-terminal held by the test. The program opens
// its slave path as a tty device; the test reads and writes the master. The
// test keeps a slave descriptor of its own open, like a device that is always
// there, so the tty's settings and exclusive flag stay observable.
#pragma once
#include <termios.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "tests/support/pseudo_terminal.h"

class LinePty {
 public:
  LinePty();

  bool Ok() const { return pty_.master >= 0; }
  const std::string& SlavePath() const { return pty_.path; }

  // Writes what the master takes now; returns how many bytes that was.
  size_t Write(std::string_view bytes);
  // Appends what the program sent so far to `received`; never blocks.
  void Drain(std::string* received);

  // The tty's settings as the program left them (the master shares them).
  termios Termios() const { return pty_.Termios(); }
  const termios& InitialTermios() const { return initial_; }
  // TIOCGEXCL on the slave: 1 while the tty is held exclusively.
  int ExclusiveFlag() const;
  // Whether a new descriptor of the slave path takes flock(LOCK_EX|LOCK_NB).
  bool CanLock() const;

 private:
  Pty pty_;
  termios initial_{};
};
