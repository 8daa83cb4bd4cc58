// The host side of a serial line, neutral to the device that uses it (the
// virtual 8250 drives one of these). Implementations: tty devices through
// termios, pseudo-terminals, raw TCP, loopback, nothing connected, and the
// in-memory line of the headless test platform.
#pragma once
#include <poll.h>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct LineSettings {
  uint32_t baud = 1200;  // 115200 / divisor
  uint8_t dataBits = 8;  // 5-8
  char parity = 'N';     // 'N', 'O', 'E', 'M' (mark), 'S' (space)
  uint8_t stopBits = 1;  // 1 or 2
  bool operator==(const LineSettings&) const = default;
};

// The UART's outputs to the line: the modem lines and a break (the data
// line held at space while the line-control break bit is set).
struct ModemOutputs {
  bool dtr = false;
  bool rts = false;
  bool brk = false;
  bool operator==(const ModemOutputs&) const = default;
};

struct ModemInputs {
  bool cts = false;
  bool dsr = false;
  bool ri = false;
  bool dcd = false;
  bool operator==(const ModemInputs&) const = default;
};

class LineBackend {
 public:
  virtual ~LineBackend() = default;

  // The port is taken while the program has it open (exclusive for ttys)
  // and released while it is closed. Acquire never fails as an error: a line
  // that cannot be opened behaves as nothing connected and says why in
  // Status(); it is tried again when its device appears.
  virtual void Acquire() = 0;
  virtual void Release() = 0;

  // Remembered and applied again whenever the line (re)connects.
  virtual void ApplySettings(const LineSettings& settings) = 0;
  virtual void SetModemOutputs(const ModemOutputs& outputs) = 0;
  // Last modem inputs read by Service(); no system call here.
  virtual ModemInputs ModemStatus() const = 0;

  // Non-blocking. Read returns 0 when nothing is there; Write returns how
  // many bytes the line took (the rest stays with the caller).
  virtual size_t Read(uint8_t* buffer, size_t capacity) = 0;
  virtual size_t Write(const uint8_t* bytes, size_t count) = 0;
  // Bytes sent but still waiting in the host's output queue.
  virtual size_t OutputQueued() = 0;

  // True for real devices, whose hardware times the line: there is no line
  // timing in the UART model then.
  virtual bool TimedByHardware() const = 0;
  // The speed in baud that the host line runs at whatever the program
  // programs (a mapping's ",SPEED"), or 0: the programmed speed is the
  // line's. Fixed for the backend's life; the UART times a line without a
  // wire at this speed in both directions.
  virtual uint32_t FixedSpeed() const { return 0; }

  // Event loop: file descriptors to wait on (input only while `wantInput`:
  // the UART stops asking while it still holds bytes it has not received,
  // so a readable fd never makes the loop spin; output while `wantOutput`;
  // a reconnect watch always), and the work to do after a wait (reconnects,
  // modem lines). Service may be called at any time; it must not block.
  virtual void AddPollFds(std::vector<pollfd>& fds, bool wantInput, bool wantOutput) = 0;
  virtual void Service() = 0;
  // Microseconds until this line needs Service() again without an fd
  // event (a slow reconnect timer), or UINT64_MAX.
  virtual uint64_t NextTimerMicros() const { return UINT64_MAX; }

  // One line for the status row and the exit report: mapping, connected or
  // not, host settings and modem lines, and why a line is not connected.
  virtual std::string Status() const = 0;
  // Why the line could not be opened or was lost; empty when all is well.
  virtual std::string Problem() const = 0;

  // Signal-safe release for the crash path: DTR off, a break cleared and
  // the tty's original settings back, with plain system calls only.
  virtual void EmergencyRelease() noexcept {}

  // Sent bytes that went nowhere: the far side took nothing for a second
  // while the host's buffer was full, and a line without flow control does
  // not stall its sender (uart8250_line.cpp). Counted here for Status().
  void CountDropped(size_t bytes) { dropped_ += bytes; }
  uint64_t Dropped() const { return dropped_; }
  // ", N unread bytes dropped" once any were; else empty. Short: it ends
  // a status row that has the other line's status to hold as well.
  std::string DroppedText() const {
    if (dropped_ == 0) return "";
    return ", " + std::to_string(dropped_) + " unread bytes dropped";
  }

 private:
  uint64_t dropped_ = 0;
};
