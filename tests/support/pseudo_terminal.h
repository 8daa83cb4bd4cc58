// Pseudo-terminals for the line tests: one whose slave plays a serial
// device or a terminal tab while the test is the far side on its master,
// and a session that has a tty as its controlling terminal, as a shell in
// a new terminal tab has it.
#pragma once
#include <sys/types.h>
#include <termios.h>

#include <string>

struct Pty {
  int master = -1;  // non-blocking
  int slave = -1;
  std::string path;  // the slave's; empty when no pty could be made

  Pty();
  ~Pty() { Close(); }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;
  void Close();
  // The slave's settings (a master reports its slave's).
  termios Termios() const;
};

// A child in a session of its own whose controlling terminal is the tty at
// `path`. Killed at the end.
class SessionOnTerminal {
 public:
  explicit SessionOnTerminal(const std::string& path);
  ~SessionOnTerminal() { End(); }
  SessionOnTerminal(const SessionOnTerminal&) = delete;
  SessionOnTerminal& operator=(const SessionOnTerminal&) = delete;

  // The child runs and has the tty as its controlling terminal.
  bool Holds() const { return holds_; }
  pid_t Session() const { return pid_; }
  void End();

 private:
  pid_t pid_ = -1;
  bool holds_ = false;
};
