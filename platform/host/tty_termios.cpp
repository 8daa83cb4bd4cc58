/*
 * Puts a tty into raw mode with a given character format and speed, then checks what the device
 * really took. ApplyRawLine drives it: RawLineTermios derives the wanted settings from the
 * original ones, a speed with a B-constant goes through tcsetattr, another through termios2, and
 * the tty is read back. The read-back matters because tcsetattr reports success when it could
 * carry out just part of the request. A failed call ends with its own message, while differences
 * are gathered into one text.
 */
#include "platform/host/tty_termios.h"

#include <cerrno>
#include <cstring>

#include "platform/host/line_texts.h"
#include "platform/host/termios_speed.h"

namespace {

struct SpeedEntry {
  uint32_t baud;
  speed_t code;
};

constexpr SpeedEntry kSpeeds[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

tcflag_t SizeFlag(uint8_t dataBits) {
  switch (dataBits) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    default: return CS8;
  }
}

tcflag_t ParityFlags(char parity) {
  switch (parity) {
    case 'O': return PARENB | PARODD;
    case 'E': return PARENB;
    // CMSPAR makes the parity bit constant, and PARODD then picks its value: 1 for mark, 0 for
    // space.
    case 'M': return PARENB | CMSPAR | PARODD;
    case 'S': return PARENB | CMSPAR;
    default: return 0;
  }
}

// RawLineTermios clears these masks and SameRawMode compares by them, so a flag added here is both
// forced and checked.
constexpr tcflag_t kFormatFlags = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB;
constexpr tcflag_t kControlFlags = kFormatFlags | CLOCAL | CREAD | CRTSCTS;
constexpr tcflag_t kInputFlags =
    IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | INPCK;
constexpr tcflag_t kLocalFlags = ECHO | ECHONL | ICANON | ISIG | IEXTEN;

// The character format that `t` holds, as settings (speed left out).
LineSettings FormatOf(const termios& t) {
  LineSettings s;
  switch (t.c_cflag & CSIZE) {
    case CS5: s.dataBits = 5; break;
    case CS6: s.dataBits = 6; break;
    case CS7: s.dataBits = 7; break;
    default: s.dataBits = 8; break;
  }
  s.parity = 'N';
  if (t.c_cflag & PARENB) {
    bool odd = (t.c_cflag & PARODD) != 0;
    if (t.c_cflag & CMSPAR) s.parity = odd ? 'M' : 'S';
    else s.parity = odd ? 'O' : 'E';
  }
  s.stopBits = (t.c_cflag & CSTOPB) ? 2 : 1;
  return s;
}

// Compares only what RawLineTermios decides. The speed bits also sit in c_cflag but are outside
// the masks, as ApplyRawLine checks the speed itself.
bool SameRawMode(const termios& want, const termios& got, tcflag_t controlFlags) {
  return (want.c_cflag & controlFlags) == (got.c_cflag & controlFlags) &&
         (want.c_iflag & kInputFlags) == (got.c_iflag & kInputFlags) &&
         (want.c_lflag & kLocalFlags) == (got.c_lflag & kLocalFlags) &&
         (want.c_oflag & OPOST) == (got.c_oflag & OPOST) && want.c_cc[VMIN] == got.c_cc[VMIN] &&
         want.c_cc[VTIME] == got.c_cc[VTIME];
}

// Within 2 %: a UART's divisor makes some speeds come out a little off.
bool CloseEnough(uint32_t want, uint32_t got) {
  uint32_t diff = want > got ? want - got : got - want;
  // For 250000 the largest difference let through is 5000, since 5000 * 50 = 250000. The product
  // is 64-bit because a large difference times 50 would overflow 32 bits.
  return uint64_t{diff} * 50 <= want;
}

int ApplyCustomSpeed(int fd, const termios& t, uint32_t speed) {
  KernelTermiosFields f;
  f.iflag = t.c_iflag;
  f.oflag = t.c_oflag;
  f.cflag = t.c_cflag;
  f.lflag = t.c_lflag;
  f.line = t.c_line;
  for (int i = 0; i < kKernelControlChars && i < NCCS; ++i) f.cc[i] = t.c_cc[i];
  return ApplyTermiosWithSpeed(fd, f, speed);
}

}  // namespace

speed_t StandardSpeed(uint32_t baud) {
  for (const SpeedEntry& e : kSpeeds)
    if (e.baud == baud) return e.code;
  // B0 can stand for "no constant" because the table has no entry for speed 0.
  return B0;
}

termios RawLineTermios(const termios& original, const LineSettings& settings) {
  termios t = original;
  t.c_iflag &= ~kInputFlags;
  t.c_oflag &= ~OPOST;
  t.c_lflag &= ~kLocalFlags;
  t.c_cflag &= ~kControlFlags;
  t.c_cflag |= CLOCAL | CREAD | SizeFlag(settings.dataBits) | ParityFlags(settings.parity);
  if (settings.stopBits == 2) t.c_cflag |= CSTOPB;
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  return t;
}

std::string ApplyRawLine(int fd, const termios& original, const LineSettings& settings,
                         uint32_t speed, bool pseudoTerminal) {
  if (speed == 0) speed = 1;  // speed 0 would hang the line up
  termios want = RawLineTermios(original, settings);
  speed_t code = StandardSpeed(speed);
  int err = 0;
  if (code != B0) {
    cfsetispeed(&want, code);
    cfsetospeed(&want, code);
    if (tcsetattr(fd, TCSANOW, &want) != 0) err = errno;
  } else {
    err = ApplyCustomSpeed(fd, want, speed);
  }
  if (err != 0) return std::string("cannot set the line: ") + std::strerror(err);

  termios got{};
  if (tcgetattr(fd, &got) != 0) return std::string("cannot read the line back: ") + std::strerror(errno);
  std::string problem;
  uint32_t gotSpeed = ReadTermiosSpeed(fd);
  // A speed with a B-constant must come back as the same code; a custom one may be a little off. A
  // reported speed of 0 fails the custom check, as the difference is then the whole speed.
  if (code != B0 ? cfgetospeed(&got) != code : !CloseEnough(speed, gotSpeed))
    problem = "the device does not take " + std::to_string(speed) + " baud (it runs " +
              std::to_string(gotSpeed) + ")";
  tcflag_t checked = pseudoTerminal ? kControlFlags & ~(CSIZE | PARENB) : kControlFlags;
  if (!SameRawMode(want, got, checked)) {
    LineSettings wanted = FormatOf(want);
    LineSettings runs = FormatOf(got);
    // Equal formats mean that the mismatch lies elsewhere, such as in flow control, echo or VMIN,
    // so raw mode is named instead. A speed problem found before stays in front, joined by "; ".
    if (!(wanted == runs))
      problem += (problem.empty() ? "" : "; ") + std::string("the device does not take ") +
                 FormatCharacterFormat(wanted) + " (it runs " + FormatCharacterFormat(runs) + ")";
    else
      problem += (problem.empty() ? "" : "; ") + std::string("the device does not take raw mode");
  }
  return problem;
}
