// Reads a COM mapping value and makes its line. Nothing here reaches a
// shell: a device path is only ever opened, a host only resolved. The texts
// made here for the status row and the exit report hold the value with its
// control bytes escaped: it is the user's, and may hold anything.
#include "platform/host/line_factory.h"

#include <string_view>

#include "platform/host/line_backends.h"

namespace {

constexpr uint32_t kMinFixedSpeed = 50;
constexpr uint32_t kMaxFixedSpeed = 20'000'000;

std::string VariableName(int index) { return index == 1 ? "PORTLUX_COM2" : "PORTLUX_COM1"; }

LineMapping Malformed(int index, std::string_view value, std::string_view why) {
  LineMapping m;
  m.index = index;
  m.kind = LineKind::None;
  m.text = EscapedForTerminal(value);
  m.problem = VariableName(index) + "=" + m.text + " " + std::string(why);
  return m;
}

// Digits only, within [low, high]; 0 when not.
uint32_t ParseNumber(std::string_view text, uint32_t low, uint32_t high) {
  if (text.empty() || text.size() > 9) return 0;
  uint32_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + static_cast<uint32_t>(c - '0');
  }
  return n >= low && n <= high ? n : 0;
}

// Splits ",SPEED" off `body`. False (with `why`) when a comma is there but
// no valid speed follows it.
bool SplitSpeed(std::string_view& body, uint32_t& speed, std::string& why) {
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

// "tcp:HOST:PORT" and "rfc2217:HOST:PORT", `scheme` being "tcp" or "rfc2217".
LineMapping ParseHostPort(int index, std::string_view value, std::string_view scheme, LineKind kind) {
  std::string_view body = value.substr(scheme.size() + 1);
  const std::string form = " (" + std::string(scheme) + ":HOST:PORT)";
  LineMapping m;
  m.index = index;
  m.kind = kind;
  m.text = EscapedForTerminal(value);
  std::string why;
  if (!SplitSpeed(body, m.fixedSpeed, why)) return Malformed(index, value, why);

  std::string_view host, port;
  if (!body.empty() && body.front() == '[') {  // [IPv6]:PORT
    size_t close = body.find(']');
    if (close == std::string_view::npos) return Malformed(index, value, "misses the ] after the address");
    host = body.substr(1, close - 1);
    std::string_view rest = body.substr(close + 1);
    if (rest.empty() || rest.front() != ':')
      return Malformed(index, value, "needs a port number" + form);
    port = rest.substr(1);
  } else {
    size_t colon = body.rfind(':');
    if (colon == std::string_view::npos) return Malformed(index, value, "needs a port number" + form);
    host = body.substr(0, colon);
    port = body.substr(colon + 1);
  }
  if (host.empty()) return Malformed(index, value, "needs a host name" + form);
  if (port.empty()) return Malformed(index, value, "needs a port number");
  m.port = static_cast<uint16_t>(ParseNumber(port, 1, 65535));
  if (m.port == 0) return Malformed(index, value, "needs a port number from 1 to 65535");
  m.host = std::string(host);
  return m;
}

bool IsKeyword(std::string_view word) {
  return word == "none" || word == "loopback" || word == "pty" || word.starts_with("pty:");
}

}  // namespace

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
  if (v == "none") {
    m.kind = LineKind::None;
    return m;
  }
  if (v == "loopback") {
    m.kind = LineKind::Loopback;
    return m;
  }
  if (v == "pty") {
    m.kind = LineKind::Pty;
    return m;
  }
  if (v.starts_with("pty:")) {
    if (v.size() == 4) return Malformed(index, v, "needs a link name after pty:");
    m.kind = LineKind::Pty;
    m.path = std::string(v.substr(4));
    return m;
  }
  if (v.starts_with("tcp:")) return ParseHostPort(index, v, "tcp", LineKind::Tcp);
  if (v.starts_with("rfc2217:")) return ParseHostPort(index, v, "rfc2217", LineKind::Rfc2217);

  size_t comma = v.rfind(',');
  if (comma != std::string_view::npos && IsKeyword(v.substr(0, comma)))
    return Malformed(index, v,
                     "has a speed, but ,SPEED goes only with a device path, tcp:HOST:PORT or "
                     "rfc2217:HOST:PORT");
  if (v.find('/') == std::string_view::npos)
    return Malformed(index, v,
                     "is not a line: give a device path such as /dev/ttyUSB0, or pty, "
                     "pty:LINK, tcp:HOST:PORT, rfc2217:HOST:PORT, loopback or none");
  std::string_view path = v;
  std::string why;
  if (!SplitSpeed(path, m.fixedSpeed, why)) return Malformed(index, v, why);
  m.kind = LineKind::Device;
  m.path = std::string(path);
  return m;
}

std::unique_ptr<LineBackend> CreateLineBackend(int index, const char* mapping) {
  LineMapping m = ParseLineMapping(index, mapping);
  switch (m.kind) {
    case LineKind::Device: return CreateTtyLine(m);
    case LineKind::Pty: return CreatePtyLine(m);
    case LineKind::Tcp: return CreateTcpLine(m);
    case LineKind::Rfc2217: return CreateRfc2217Line(m);
    case LineKind::Loopback: return CreateLoopbackLine(m);
    case LineKind::None: break;
  }
  return CreateNoneLine(m);
}
