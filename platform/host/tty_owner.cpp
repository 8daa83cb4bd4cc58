#include "platform/host/tty_owner.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The fields of /proc/PID/stat that tell a process's session and terminal.
struct ProcessTerminal {
  pid_t session = 0;
  unsigned major = 0;
  unsigned minor = 0;
  bool hasTerminal = false;
};

// "PID (COMM) STATE PPID PGRP SESSION TTY_NR ...": COMM may hold spaces and
// parentheses, so the fields are counted from the last ")".
bool ReadProcessTerminal(const char* pid, ProcessTerminal& out) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%s/stat", pid);
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char text[256];
  ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
  if (n <= 0) return false;
  text[n] = '\0';
  char* at = std::strrchr(text, ')');
  if (!at || at[1] != ' ' || at[2] == '\0') return false;
  at = std::strchr(at + 2, ' ');  // past STATE
  long fields[4] = {};            // PPID, PGRP, SESSION, TTY_NR
  for (int i = 0; i < 4 && at; ++i) {
    char* end = nullptr;
    fields[i] = std::strtol(at, &end, 10);
    if (end == at) return false;
    at = end;
  }
  if (!at) return false;
  // TTY_NR as the kernel encodes it: minor in bits 0-7 and 20-31, major in 8-19.
  auto nr = static_cast<unsigned long>(fields[3]);
  out.session = static_cast<pid_t>(fields[2]);
  out.major = (nr >> 8) & 0xFFF;
  out.minor = (nr & 0xFF) | ((nr >> 12) & 0xFFF00);
  out.hasTerminal = nr != 0;
  return true;
}

// The session whose controlling terminal `device` is, as the processes in
// /proc tell it; 0 when none is seen.
pid_t SessionOfTerminal(dev_t device) {
  DIR* proc = opendir("/proc");
  if (!proc) return 0;
  pid_t session = 0;
  while (dirent* entry = readdir(proc)) {
    if (entry->d_name[0] < '1' || entry->d_name[0] > '9') continue;
    ProcessTerminal p;
    if (!ReadProcessTerminal(entry->d_name, p) || !p.hasTerminal) continue;
    if (p.major == major(device) && p.minor == minor(device)) {
      session = p.session;
      break;
    }
  }
  closedir(proc);
  return session;
}

std::string SessionText(pid_t session) {
  if (session == getsid(0)) return "the program's own terminal, not a line";
  return "controlling terminal of session " + std::to_string(session) + ", not taken";
}

}  // namespace

std::string NeverALine(dev_t device) {
  if (major(device) != 5) return "";
  switch (minor(device)) {
    case 0: return "the program's own terminal, not a line";
    case 1: return "the system console, not a line";
    case 2: return "the pty multiplexer, not a line (pty makes a pseudo-terminal)";
    default: return "";
  }
}

std::string HeldBySession(int fd, dev_t device) {
  pid_t session = 0;
  if (ioctl(fd, TIOCGSID, &session) == 0 && session > 0) return SessionText(session);
  session = SessionOfTerminal(device);
  return session > 0 ? SessionText(session) : "";
}

bool IsPtySlave(dev_t device) {
  unsigned m = major(device);
  return (m >= 136 && m <= 143) || m == 3;
}
