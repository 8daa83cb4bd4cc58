// The seam between the virtual PC and the machine it runs on. The real host
// (terminal_host) owns the terminal and the serial lines; the headless host
// (headless_host) gives tests an in-memory screen, scripted keys, a fake
// clock and in-memory lines. Everything above platform/ runs unchanged on
// either.
#pragma once
#include <cstddef>
#include <cstdint>

#include "line_backend.h"

constexpr uint64_t kNoDeadline = UINT64_MAX;
constexpr unsigned kLineInput = 1;
constexpr unsigned kLineOutput = 2;
inline unsigned LineInterest(int line, unsigned what) { return what << (2 * line); }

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

  // Shows the active video segment and the hardware cursor now.
  virtual void Present() = 0;
  // A speaker tone began (the bell) or stopped.
  virtual void Tone(uint16_t hz) = 0;

  // COM1 = 0, COM2 = 1.
  virtual LineBackend& Line(int index) = 0;

  // Exit path: lines released, terminal restored, `report` (may be empty)
  // and each line's problem written to standard error. Then the process ends
  // with `code` (the headless host throws ProgramExit instead).
  [[noreturn]] virtual void Exit(int code, const char* report) = 0;
};

void InstallHost(Host* host);
Host& CurrentHost();
