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
#include <span>
#include <string>
#include <string_view>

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

// The forms a mapping takes, one row each: how a value is recognised, read
// and turned into a line, and how users write it. The parser, its error
// texts and --help's list of lines are all made from this table, and a test
// checks that the README and the manual page name every row.
enum class SchemeMatch {
  Exact,           // the value is the keyword ("loopback")
  Prefixed,        // the keyword, a colon and more ("tcp:HOST:PORT")
  ExactOrPrefixed, // either ("pty", "pty:LINK")
  Path,            // none of the others, and a '/' in it (a device path)
};

struct LineScheme {
  std::string_view keyword;  // "tcp"; empty for the device path
  SchemeMatch match;
  LineKind kind;
  bool takesSpeed;           // ",SPEED" may follow
  std::string_view written;  // as users write it, in the error texts: "tcp:HOST:PORT"
  std::string_view example;  // a value of this form as the README and manual page show it
  std::string_view usage;    // --help's form: "tcp:HOST:PORT[,SPEED]"
  std::string_view help;     // --help's description; '\n' between its lines
  // Reads `value` (its ",SPEED" already split off into `mapping`) into
  // `mapping`; false with `why` set when it is malformed.
  bool (*read)(const LineScheme& scheme, std::string_view value, LineMapping& mapping, std::string& why);
  std::unique_ptr<LineBackend> (*create)(const LineMapping& mapping);
};

std::span<const LineScheme> LineSchemes();
// The row whose form `value` has, nullptr when none.
const LineScheme* FindLineScheme(std::string_view value);
// --help's list of lines: a row a form, its description beside it.
std::string LineSchemesUsage();
// "a device path such as /dev/ttyUSB0, or pty, pty:LINK, ... or none".
std::string LineSchemesList();
// "a device path, tcp:HOST:PORT or rfc2217:HOST:PORT".
std::string LineSchemesWithSpeed();

// `value` as the environment gives it; nullptr when unset.
LineMapping ParseLineMapping(int index, const char* value);

std::unique_ptr<LineBackend> CreateLineBackend(int index, const char* mapping);
