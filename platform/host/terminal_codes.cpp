/*
 * Turns terminfo's descriptions into ready-to-write byte strings. LoadTerminalCodes reads the
 * current terminal through Capability and the two tables and returns a TerminalCodes by value.
 * AppendCursorMove and StyleCodes then work from that struct without querying terminfo. A
 * capability the terminal lacks becomes an empty string, so appending it writes nothing.
 */
#include "platform/host/terminal_codes.h"

#include <cstring>

#include "platform/host/capability_format.h"
#include "platform/host/curses_wide.h"

std::string Capability(const char* name) {
  const char* value = tigetstr(name);
  // tigetstr returns null for an absent capability and -1 for a name that is not a string
  // capability; neither may be dereferenced.
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return "";
  std::string out;
  for (const char* p = value; *p; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = std::strchr(p, '>');
      if (end) {
        // The loop's ++p then steps past the '>'. A "$<" with no closing '>' is copied as ordinary
        // text.
        p = end;
        continue;
      }
    }
    out += *p;
  }
  return out;
}

namespace {

// A parameterised capability with one number, or "" when it is missing.
std::string WithParameter(const std::string& capability, int value) {
  if (capability.empty()) return "";
  const char* text = tiparm(capability.c_str(), value);
  return text ? text : "";
}

// Digits come out lowest first, so they are buffered and read backwards: 80 is stored as '0', '8'
// and appended as "80". The do-while makes 0 yield one digit. `value` must not be negative.
void AppendNumber(int value, std::string& out) {
  char digits[12];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (n > 0) out += digits[--n];
}

}  // namespace

// The plain string capabilities, by terminfo name.
struct StringCapability {
  std::string TerminalCodes::*field;
  const char* name;
};
constexpr StringCapability kStringCapabilities[] = {
    {&TerminalCodes::cup, "cup"},           {&TerminalCodes::sgr0, "sgr0"},
    {&TerminalCodes::bold, "bold"},         {&TerminalCodes::dim, "dim"},
    {&TerminalCodes::blink, "blink"},       {&TerminalCodes::reverse, "rev"},
    {&TerminalCodes::underline, "smul"},    {&TerminalCodes::enterAcs, "smacs"},
    {&TerminalCodes::exitAcs, "rmacs"},     {&TerminalCodes::clearScreen, "clear"},
    {&TerminalCodes::clearToEol, "el"},     {&TerminalCodes::scrollRegion, "csr"},
    {&TerminalCodes::scrollForward, "ind"}, {&TerminalCodes::cursorHidden, "civis"},
    {&TerminalCodes::cursorNormal, "cnorm"}, {&TerminalCodes::enterCa, "smcup"},
    {&TerminalCodes::bell, "bel"},          {&TerminalCodes::setCursorShape, "Ss"},
    {&TerminalCodes::resetCursorShape, "Se"},
};

struct FlagCapability {
  bool TerminalCodes::*field;
  const char* name;
};
constexpr FlagCapability kFlagCapabilities[] = {
    {&TerminalCodes::autoMargins, "am"},
    {&TerminalCodes::lateWrap, "xenl"},
    {&TerminalCodes::moveInStandout, "msgr"},
};

TerminalCodes LoadTerminalCodes(ColourDepth colours) {
  TerminalCodes c;
  for (const StringCapability& capability : kStringCapabilities)
    c.*capability.field = Capability(capability.name);
  // tigetflag gives -1 for a name that is not a boolean capability, so a plain truth test would
  // take that as set.
  for (const FlagCapability& capability : kFlagCapabilities)
    c.*capability.field = tigetflag(capability.name) > 0;
  // Compared after Capability has removed padding, so a cup that ends in a delay still matches.
  c.ansiCup = c.cup == "\x1b[%i%p1%d;%p2%dH";
  if (c.bell.empty()) c.bell = Capability("flash");
  if (colours != ColourDepth::kMono) {
    // setaf/setab take curses (ANSI) colour numbers; the older setf/setb
    // number them as the PC does, blue and red swapped.
    const std::string setaf = Capability("setaf"), setab = Capability("setab");
    const std::string setf = Capability("setf"), setb = Capability("setb");
    auto code = [](const std::string& ansi, const std::string& pcOrder, int colour) {
      if (!ansi.empty()) return WithParameter(ansi, colour);
      constexpr int kPcOfCurses[8] = {0, 4, 2, 6, 1, 5, 3, 7};
      // Bit 3, the bright half, is kept and only the low three bits are remapped: curses 9 becomes
      // 8 | 4 = 12.
      return WithParameter(pcOrder, (colour & 8) | kPcOfCurses[colour & 7]);
    };
    const int count = colours == ColourDepth::k16 ? 16 : 8;
    for (int i = 0; i < count; ++i) c.foreground[i] = code(setaf, setf, i);
    for (int i = 0; i < 8; ++i) c.background[i] = code(setab, setb, i);
  }
  const std::string acsc = Capability("acsc");
  // acsc is a run of pairs, the VT100 character and then the terminal's own; an odd last character
  // is ignored.
  for (size_t i = 0; i + 1 < acsc.size(); i += 2) {
    const auto vt100 = static_cast<unsigned char>(acsc[i]);
    if (vt100 < 128) c.lineDrawing[vt100] = acsc[i + 1];
  }
  return c;
}

void AppendCursorMove(const TerminalCodes& codes, int row, int column, std::string& out) {
  // The common form skips parameter formatting; %i counts from 1, so row 0, column 79 gives
  // ESC[1;80H.
  if (codes.ansiCup) {
    out += "\x1b[";
    AppendNumber(row + 1, out);
    out += ';';
    AppendNumber(column + 1, out);
    out += 'H';
    return;
  }
  out += FormatCapability(codes.cup, row, column);
}

std::string StyleCodes(const TerminalCodes& codes, const CellStyle& style, ColourDepth depth) {
  // The attribute codes only switch things on, so whatever the previous style left must be cleared
  // first.
  std::string out = codes.sgr0;
  if (style.attrs & A_BOLD) out += codes.bold;
  if (style.attrs & A_DIM) out += codes.dim;
  if (style.attrs & A_BLINK) out += codes.blink;
  if (style.attrs & A_REVERSE) out += codes.reverse;
  if (style.attrs & A_UNDERLINE) out += codes.underline;
  int fg, bg;
  if (ColoursOfPair(style.pair, depth, fg, bg)) {
    out += codes.foreground[CursesColourOf(fg)];
    out += codes.background[CursesColourOf(bg)];
  }
  return out;
}
