// The serial line behind each COM port, chosen by PORTLUX_COM1 and
// PORTLUX_COM2: a tty device path (optionally ",SPEED" to fix the host
// speed), "pty" or "pty:LINK", "tcp:HOST:PORT" or "rfc2217:HOST:PORT"
// (optionally ",SPEED"), "loopback" or "none". Unset or empty means
// /dev/ttyS0 for COM1 and /dev/ttyS1 for COM2. A value that cannot be
// understood gives a line with nothing connected whose Problem() says what
// is wrong with it.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/pc/line_backend.h"

enum class LineKind { Device, Pty, Tcp, Rfc2217, Loopback, None };

struct LineMapping {
  int index = 0;          // 0 = COM1, 1 = COM2
  LineKind kind = LineKind::None;
  std::string text;       // the mapping as the status row shows it (control bytes escaped)
  std::string path;       // Device: the device; Pty: the link to make (may be empty)
  std::string host;       // Tcp, Rfc2217
  uint16_t port = 0;      // Tcp, Rfc2217
  uint32_t fixedSpeed = 0;  // ",SPEED"; 0 = the program's speed
  std::string problem;    // set when the value is malformed (kind is None then)
};

// `value` as the environment gives it; nullptr when unset.
LineMapping ParseLineMapping(int index, const char* value);

std::unique_ptr<LineBackend> CreateLineBackend(int index, const char* mapping);
