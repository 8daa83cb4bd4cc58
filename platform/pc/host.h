// The seam between the virtual PC and the machine it runs on. The real host
// (terminal_host) owns the terminal and the serial lines; the headless host
// (headless_host) gives tests an in-memory screen, scripted keys, a fake
// clock and in-memory lines. Everything above platform/ runs unchanged on
// either.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "line_backend.h"

constexpr uint64_t kNoDeadline = UINT64_MAX;
constexpr unsigned kLineInput = 1;
constexpr unsigned kLineOutput = 2;
inline unsigned LineInterest(int line, unsigned what) { return what << (2 * line); }

// A program for load-and-execute, as the host is to start it.
struct ChildProgram {
  std::string path;                      // the host file
  std::vector<std::string> arguments;    // after the program's own name
  std::vector<std::string> environment;  // "NAME=value" each
  // What the screen shows up to the cursor, UTF-8, rows ended by CR LF: the
  // user's terminal shows it before the child's own output.
  std::string screenText;
};

class Host {
 public:
  virtual ~Host() = default;

  virtual uint64_t NowMicros() = 0;
  // Sleeps until `deadline` (microseconds on NowMicros' clock), until
  // terminal input when `wakeOnInput`, or until a line needs service as
  // `lineInterest` asks (kLineInput/kLineOutput shifted by 2 * line index;
  // reconnect watches always count), whichever is first. With kNoDeadline
  // it may sleep as long as nothing happens. Returns at once when the
  // deadline has passed.
  virtual void Sleep(uint64_t deadline, bool wakeOnInput, unsigned lineInterest) = 0;
  // Raw terminal input bytes, non-blocking.
  virtual size_t ReadInput(uint8_t* buffer, size_t capacity) = 0;

  // A break (SIGINT, SIGTERM, SIGHUP) reaches the program in the waits
  // above; these two are for the file layer, which may be busy or held for
  // long outside them. TakePendingBreak notes a break that came meanwhile
  // (NoteBreakFromSignal), at the cost of one system call. WaitForFile
  // sleeps until `fd` is ready for `events` (POLLIN, POLLOUT) or until
  // `deadline`, a break ending it at once; true when it is ready. After
  // either, BreakPending tells whether a break came.
  virtual void TakePendingBreak() = 0;
  virtual bool WaitForFile(int fd, short events, uint64_t deadline) = 0;

  // Shows the active video segment and the hardware cursor now.
  virtual void Present() = 0;
  // A speaker tone began (the bell) or stopped.
  virtual void Tone(uint16_t hz) = 0;

  // COM1 = 0, COM2 = 1.
  virtual LineBackend& Line(int index) = 0;

  // The process environment ("NAME=value" each) and the user's command
  // processor ("" when none is known).
  virtual std::vector<std::string> Environment() = 0;
  virtual std::string UserShell() = 0;
  // Runs `child` with the terminal given to it in its normal mode, showing
  // its screenText, and waits for it to end; then takes the terminal back
  // and draws it afresh at its current size. A break (BreakPending) while
  // it waits ends the child first. 0 when the child was started; otherwise
  // the errno that kept it from starting.
  virtual int RunProgram(const ChildProgram& child) = 0;

  // Exit path: lines released, terminal restored, `report` (may be empty)
  // and each line's problem written to standard error. Then the process ends
  // with `code` (the headless host throws ProgramExit instead).
  [[noreturn]] virtual void Exit(int code, const char* report) = 0;
};

void InstallHost(Host* host);
Host& CurrentHost();
