// Reads a COM mapping value and makes its line, by the table of line forms:
// a new kind of line is a row there, its reader and its backend's factory.
//
// Nothing here reaches a shell: a device path is only ever opened, a host
// only resolved. The texts made here for the status row and the exit report
// hold the value with its control bytes escaped: it is the user's, and may
// hold anything.
#include "platform/host/line_factory.h"

#include <string_view>
#include <vector>

#include "platform/host/line_backends.h"
#include "platform/host/line_texts.h"

namespace {

// Digits only, within [low, high]; 0 when not.
uint32_t ParseNumber(std::string_view text, uint32_t low, uint32_t high) {
  // Nine digits at most keep the sum below 2^32, so it cannot wrap. Leading zeros count towards
  // the nine. As 0 means failure, `low` has to be at least 1.
  if (text.empty() || text.size() > 9) return 0;
  uint32_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + static_cast<uint32_t>(c - '0');
  }
  return n >= low && n <= high ? n : 0;
}

bool ReadNothing(const LineScheme&, std::string_view, LineMapping&, std::string&) { return true; }

bool ReadDevice(const LineScheme&, std::string_view value, LineMapping& m, std::string&) {
  m.path = std::string(value);
  return true;
}

// Runs after the match, so the value is "pty" or begins with "pty:". Bare "pty" leaves the path
// empty. A length of 3 + 1 is "pty:" with nothing after it, which is refused; "pty:/tmp/a" gives
// the path "/tmp/a".
bool ReadPty(const LineScheme& scheme, std::string_view value, LineMapping& m, std::string& why) {
  if (value == scheme.keyword) return true;
  if (value.size() == scheme.keyword.size() + 1) {
    why = "needs a link name after " + std::string(scheme.keyword) + ":";
    return false;
  }
  m.path = std::string(value.substr(scheme.keyword.size() + 1));
  return true;
}

// "KEYWORD:HOST:PORT", the host a name, an address or "[IPv6 address]".
bool ReadHostPort(const LineScheme& scheme, std::string_view value, LineMapping& m, std::string& why) {
  // The match has made sure of the keyword and its colon, so the offset lies within the value:
  // "tcp:box:23" leaves "box:23".
  std::string_view body = value.substr(scheme.keyword.size() + 1);
  const std::string form = " (" + std::string(scheme.written) + ")";
  std::string_view host, port;
  if (!body.empty() && body.front() == '[') {  // [IPv6]:PORT
    size_t close = body.find(']');
    // The assignment binds tighter than the comma: `why` gets the text, then false is returned.
    // The returns below work the same way.
    if (close == std::string_view::npos) return why = "misses the ] after the address", false;
    host = body.substr(1, close - 1);
    std::string_view rest = body.substr(close + 1);
    if (rest.empty() || rest.front() != ':') return why = "needs a port number" + form, false;
    port = rest.substr(1);
  } else {
    // The last colon splits, so an IPv6 address without brackets is read too: "::1:23" gives host
    // "::1" and port "23".
    size_t colon = body.rfind(':');
    if (colon == std::string_view::npos) return why = "needs a port number" + form, false;
    host = body.substr(0, colon);
    port = body.substr(colon + 1);
  }
  if (host.empty()) return why = "needs a host name" + form, false;
  if (port.empty()) return why = "needs a port number", false;
  // The upper bound makes the cast to 16 bits lossless, and 0 is left free to mean a bad number.
  m.port = static_cast<uint16_t>(ParseNumber(port, 1, 65535));
  if (m.port == 0) return why = "needs a port number from 1 to 65535", false;
  m.host = std::string(host);
  return true;
}

// These wrappers exist for the table: a function pointer does not carry default arguments, so a
// factory with further parameters cannot stand there itself. The retry times, resolver and clock
// get their defaults here.
std::unique_ptr<LineBackend> CreateTty(const LineMapping& m) { return CreateTtyLine(m); }
std::unique_ptr<LineBackend> CreateTcp(const LineMapping& m) { return CreateTcpLine(m); }
std::unique_ptr<LineBackend> CreateRfc2217(const LineMapping& m) { return CreateRfc2217Line(m); }

// In --help's order; the device path comes first, as the common case.
const LineScheme kSchemes[] = {
    {.keyword = "", .match = SchemeMatch::Path, .kind = LineKind::Device, .takesSpeed = true,
     .written = "a device path", .example = "/dev/ttyUSB0", .usage = "DEVICE[,SPEED]",
     .help = "a tty device, e.g. /dev/ttyUSB0; SPEED fixes the\nline's speed whatever the program sets, e.g.\n"
             "/dev/ttyUSB0,115200 (also for tcp: and rfc2217:)",
     .read = ReadDevice, .create = CreateTty},
    {.keyword = "pty", .match = SchemeMatch::ExactOrPrefixed, .kind = LineKind::Pty, .takesSpeed = false,
     .written = "pty, pty:LINK", .example = "pty:LINK", .usage = "pty, pty:LINK",
     .help = "a new pseudo-terminal; LINK becomes a symlink to it",
     .read = ReadPty, .create = CreatePtyLine},
    {.keyword = "tcp", .match = SchemeMatch::Prefixed, .kind = LineKind::Tcp, .takesSpeed = true,
     .written = "tcp:HOST:PORT", .example = "tcp:HOST:PORT", .usage = "tcp:HOST:PORT[,SPEED]",
     .help = "a raw TCP connection (a serial server, ser2net)",
     .read = ReadHostPort, .create = CreateTcp},
    {.keyword = "rfc2217", .match = SchemeMatch::Prefixed, .kind = LineKind::Rfc2217, .takesSpeed = true,
     .written = "rfc2217:HOST:PORT", .example = "rfc2217:HOST:PORT", .usage = "rfc2217:HOST:PORT[,SPEED]",
     .help = "a serial server's port over Telnet (RFC 2217):\nline settings and modem lines reach it",
     .read = ReadHostPort, .create = CreateRfc2217},
    {.keyword = "loopback", .match = SchemeMatch::Exact, .kind = LineKind::Loopback, .takesSpeed = false,
     .written = "loopback", .example = "loopback", .usage = "loopback",
     .help = "what is sent comes back", .read = ReadNothing, .create = CreateLoopbackLine},
    {.keyword = "none", .match = SchemeMatch::Exact, .kind = LineKind::None, .takesSpeed = false,
     .written = "none", .example = "none", .usage = "none",
     .help = "nothing connected", .read = ReadNothing, .create = CreateNoneLine},
};

// The size is tested first so that the index stays inside the value. "tcp:" passes with nothing
// after the colon; it is the reader that then says what is missing.
bool Prefixed(std::string_view value, std::string_view keyword) {
  return value.size() > keyword.size() && value.starts_with(keyword) && value[keyword.size()] == ':';
}

bool Matches(const LineScheme& s, std::string_view value) {
  switch (s.match) {
    case SchemeMatch::Exact: return value == s.keyword;
    case SchemeMatch::Prefixed: return Prefixed(value, s.keyword);
    case SchemeMatch::ExactOrPrefixed: return value == s.keyword || Prefixed(value, s.keyword);
    case SchemeMatch::Path: return false;  // the fallback, below
  }
  return false;
}

// "a, b, c or d".
std::string JoinedWithOr(const std::vector<std::string_view>& items) {
  std::string text;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += i + 1 == items.size() ? " or " : ", ";
    text += items[i];
  }
  return text;
}

constexpr uint32_t kMinFixedSpeed = 50;
constexpr uint32_t kMaxFixedSpeed = 20'000'000;

std::string VariableName(int index) { return index == 1 ? "PORTLUX_COM2" : "PORTLUX_COM1"; }

// Starts from a new mapping, so fields a reader had already filled are dropped. The non-empty
// `problem` marks the failure for CreateLineBackend. "tcp:box" for index 0 gives:
// PORTLUX_COM1=tcp:box needs a port number (tcp:HOST:PORT).
LineMapping Malformed(int index, std::string_view value, std::string_view why) {
  LineMapping m;
  m.index = index;
  m.kind = LineKind::None;
  m.text = EscapedForTerminal(value);
  m.problem = VariableName(index) + "=" + m.text + " " + std::string(why);
  return m;
}

// Splits ",SPEED" off `body`. False (with `why`) when a comma is there but
// no valid speed follows it.
bool SplitSpeed(std::string_view& body, uint32_t& speed, std::string& why) {
  // Splits at the last comma, so "/dev/a,b,9600" gives the path "/dev/a,b" and speed 9600. Without
  // a comma, `speed` keeps the value it came with.
  size_t comma = body.rfind(',');
  if (comma == std::string_view::npos) return true;
  speed = ParseNumber(body.substr(comma + 1), kMinFixedSpeed, kMaxFixedSpeed);
  if (speed == 0) {
    why = "needs a speed in baud from " + std::to_string(kMinFixedSpeed) + " to " +
          std::to_string(kMaxFixedSpeed) + " after the comma, e.g. ,115200";
    return false;
  }
  body = body.substr(0, comma);
  return true;
}

}  // namespace

std::span<const LineScheme> LineSchemes() { return kSchemes; }

// Keyword rows are tried before the path, so "pty:/tmp/a" is a pty although it holds a slash. What
// matches no keyword is a device path if it has a slash somewhere; "ttyS0" has none and gives
// nullptr.
const LineScheme* FindLineScheme(std::string_view value) {
  for (const LineScheme& s : kSchemes)
    if (Matches(s, value)) return &s;
  if (value.find('/') == std::string_view::npos) return nullptr;
  for (const LineScheme& s : kSchemes)
    if (s.match == SchemeMatch::Path) return &s;
  return nullptr;
}

std::string LineSchemesUsage() {
  constexpr size_t kHelpColumn = 25;
  std::string text;
  for (const LineScheme& s : kSchemes) {
    std::string line = "  " + std::string(s.usage);
    // The + 1 keeps at least one space before the help. "tcp:HOST:PORT[,SPEED]" is 23 characters
    // with its indent and shares its line; the rfc2217 form is 27 and gets a line of its own.
    if (line.size() + 1 > kHelpColumn) {
      text += line + "\n";
      line.clear();
    }
    std::string_view help = s.help;
    for (;;) {
      // Pads the usage on the first turn and an empty line on later ones, so each line of the help
      // starts in the same column.
      line.resize(kHelpColumn, ' ');
      const size_t end = help.find('\n');
      text += line + std::string(help.substr(0, end)) + "\n";
      if (end == std::string_view::npos) break;
      help.remove_prefix(end + 1);
      line.clear();
    }
  }
  return text;
}

// Gives "a device path such as /dev/ttyUSB0, or pty, pty:LINK, tcp:HOST:PORT, rfc2217:HOST:PORT,
// loopback or none".
std::string LineSchemesList() {
  std::vector<std::string_view> others;
  std::string text;
  for (const LineScheme& s : kSchemes) {
    if (s.match == SchemeMatch::Path)
      text = std::string(s.written) + " such as " + std::string(s.example) + ", or ";
    else
      others.push_back(s.written);
  }
  return text + JoinedWithOr(others);
}

std::string LineSchemesWithSpeed() {
  std::vector<std::string_view> forms;
  for (const LineScheme& s : kSchemes)
    if (s.takesSpeed) forms.push_back(s.written);
  return JoinedWithOr(forms);
}

// Finds the form from the whole value, splits off a speed where the form takes one, then lets the
// form's reader fill in the rest. It opens nothing; a failure comes back as a mapping whose
// `problem` says why.
LineMapping ParseLineMapping(int index, const char* value) {
  LineMapping m;
  m.index = index;
  std::string_view v = value ? value : "";
  if (v.empty()) {
    m.kind = LineKind::Device;
    m.path = index == 1 ? "/dev/ttyS1" : "/dev/ttyS0";
    m.text = m.path;
    return m;
  }
  m.text = EscapedForTerminal(v);
  // The speed is split off first, from the right: a device path may hold
  // a comma, but no form ends in a comma and digits of its own.
  std::string_view body = v;
  std::string why;
  const LineScheme* scheme = FindLineScheme(v);
  const size_t comma = v.rfind(',');
  // Catches a speed on a form that takes none, for a message that says so: "loopback,9600" matches
  // no row, but "loopback" before the comma does. "pty:a,9600" skips this, as it already matches
  // the pty row, and the comma stays in the link name.
  if ((!scheme || scheme->takesSpeed) && comma != std::string_view::npos) {
    const LineScheme* bare = FindLineScheme(v.substr(0, comma));
    if (bare && !bare->takesSpeed)
      return Malformed(index, v, "has a speed, but ,SPEED goes only with " + LineSchemesWithSpeed());
  }
  if (!scheme) return Malformed(index, v, "is not a line: give " + LineSchemesList());
  // `body` loses its speed here, before the reader sees it; otherwise ",9600" would end up in a
  // device path or a port number. `m.text` still shows the value as given.
  if (scheme->takesSpeed && !SplitSpeed(body, m.fixedSpeed, why)) return Malformed(index, v, why);
  m.kind = scheme->kind;
  if (!scheme->read(*scheme, body, m, why)) return Malformed(index, v, why);
  return m;
}

// Always returns a line: a malformed mapping becomes a none line that carries its `problem`. For
// the others the row is found again by kind, so each kind needs a single row in the table.
std::unique_ptr<LineBackend> CreateLineBackend(int index, const char* mapping) {
  LineMapping m = ParseLineMapping(index, mapping);
  if (m.problem.empty())
    for (const LineScheme& scheme : LineSchemes())
      if (scheme.kind == m.kind) return scheme.create(m);
  return CreateNoneLine(m);
}
