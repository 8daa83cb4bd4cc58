#include "platform/host/terminal_screen.h"

#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/pc/cp437.h"
#include "platform/host/host_settings.h"
#include "platform/host/line_backends.h"
#include "platform/host/terminal_signals.h"

namespace {

constexpr int kStatusRow = kScreenRows;  // the 26th row, 0-based 25

// A terminfo string capability without its padding ("$<5>"), or "" when
// the terminal lacks it.
std::string Capability(const char* name) {
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return "";
  std::string out;
  for (const char* p = value; *p; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = std::strchr(p, '>');
      if (end) {
        p = end;
        continue;
      }
    }
    out += *p;
  }
  return out;
}

// At most `columns` characters of UTF-8 text, padded with spaces to that.
// Without `utf8` each character beyond ASCII is written as '?'.
std::string FitToColumns(const std::string& text, int columns, bool utf8) {
  std::string out;
  int used = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<uint8_t>(text[i]);
    const bool startsCharacter = (byte & 0xC0) != 0x80;
    if (startsCharacter) {
      if (used == columns) break;
      ++used;
    }
    if (utf8 || byte < 0x80) out += text[i];
    else if (startsCharacter) out += '?';
  }
  out.append(static_cast<size_t>(columns - used), ' ');
  return out;
}

// The terminal that TERM names must be described in terminfo and able to
// move its cursor: a dumb or hardcopy terminal would show nothing of the
// screen. Looked up on its own, before ncurses takes the terminal.
bool UsableTerminal(std::string& error) {
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0') {
    error = "portlux: TERM is not set, so the type of this terminal is not known";
    return false;
  }
  const std::string refused =
      "portlux: cannot use the terminal type \"" + EscapedForTerminal(term) + "\": ";
  int found = 0;
  if (setupterm(term, STDOUT_FILENO, &found) != OK) {
    error = refused + (found == 1 ? "it cannot move its cursor" : "terminfo does not describe it");
    return false;
  }
  const bool movesCursor = !Capability("cup").empty() && tigetflag("hc") <= 0;
  del_curterm(cur_term);
  if (!movesCursor) {
    error = refused + "it cannot move its cursor";
    return false;
  }
  return true;
}

}  // namespace

bool TerminalScreen::Open(std::string& error) {
  if (!UsableTerminal(error)) return false;
  screen_ = newterm(nullptr, stdout, stdin);
  if (!screen_) {
    error = "portlux: cannot use the terminal type \"" + EscapedForTerminal(std::getenv("TERM")) + "\"";
    return false;
  }
  set_term(screen_);
  // In a locale that is not UTF-8 nothing but ASCII and the terminal's own
  // line-drawing set is written.
  utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  raw();     // Ctrl-C, Ctrl-Z, Ctrl-\ and Ctrl-S are keys, not signals or flow control
  noecho();
  nonl();    // Enter stays CR
  intrflush(stdscr, FALSE);
  keypad(stdscr, FALSE);  // the key decoder reads the raw bytes
  // The key decoder reads the terminal: ncurses need not look for typed
  // keys while it draws, a poll of the terminal every few lines, two of
  // them before the first byte of a frame goes out.
  typeahead(-1);
  // Where the terminal can switch it (xterm), Alt keys as ESC prefixes
  // rather than 8-bit meta characters, which UTF-8 input would garble.
  if (!Capability("rmm").empty()) meta(stdscr, FALSE);
  idlok(stdscr, TRUE);  // let ncurses scroll lines rather than redraw them
  scrollok(stdscr, FALSE);
  leaveok(stdscr, FALSE);

  if (has_colors() && !CurrentHostSettings().mono) SetUpColours();

  setShape_ = Capability("Ss");
  resetShape_ = Capability("Se");
  // rmacs: a crash while line drawing was on must not leave the shell in it.
  reset_ = Capability("rmcup") + Capability("cnorm") + Capability("rmacs") + Capability("sgr0");
  if (!resetShape_.empty()) reset_ += resetShape_;
  else if (!setShape_.empty()) reset_ += tiparm(setShape_.c_str(), 0);

  werase(stdscr);
  drawnValid_ = false;
  // Until its first endwin ncurses takes itself for a low-level terminfo
  // user and flushes its output after every cursor movement: a frame would
  // go out as one write per changed run of cells. An endwin now, before
  // anything is drawn, and the modes taken back at once: the first frame
  // takes the terminal again, and every frame is one write.
  endwin();
  reset_prog_mode();
  return true;
}

void TerminalScreen::SetUpColours() {
  if (start_color() != OK) return;
  use_default_colors();  // pair 0 (mono, status line) in the terminal's own colours
  if (COLORS >= 16 && COLOR_PAIRS >= 8 * 16) {
    colours_ = ColourDepth::k16;
  } else if (COLORS >= 8 && COLOR_PAIRS >= 8 * 8) {
    colours_ = ColourDepth::k8;
  } else {
    return;
  }
  for (short pair = 1; pair < 8 * 16; ++pair) {
    int fg, bg;
    if (ColoursOfPair(pair, colours_, fg, bg)) init_pair(pair, CursesColourOf(fg), CursesColourOf(bg));
  }
}

void TerminalScreen::Close() {
  if (!screen_) return;
  Suspend();
  delscreen(screen_);
  screen_ = nullptr;
}

void TerminalScreen::Suspend() {
  if (!screen_ || suspended_) return;
  if (shapeChanged_) {
    if (!resetShape_.empty()) putp(resetShape_.c_str());
    else if (!setShape_.empty()) putp(tiparm(setShape_.c_str(), 0));
    std::fflush(stdout);
  }
  curs_set(1);
  endwin();
  suspended_ = true;
}

void TerminalScreen::Resume() {
  if (!screen_ || !suspended_) return;
  suspended_ = false;
  // The next doupdate takes the terminal's screen again (smcup); the modes
  // are set here so that keys are raw before anything is drawn.
  reset_prog_mode();
  ApplyResize();
  cursorVisible_ = -1;
  shapeSent_ = CursorShape::kHidden;
}

bool TerminalScreen::TooSmall() const { return LINES < kScreenRows || COLS < kScreenColumns; }

void TerminalScreen::ApplyResize() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
    resizeterm(size.ws_row, size.ws_col);
  werase(stdscr);
  clearok(curscr, TRUE);  // whatever the terminal did to its contents, draw it all again
  drawnValid_ = false;
  statusShown_ = false;
  requestShown_ = false;
}

void TerminalScreen::Present(const uint8_t* cells, bool mono, const HardwareCursor& cursor) {
  if (!screen_) return;
  if (TakeResizeRequest()) ApplyResize();
  if (TooSmall()) {
    if (!requestShown_) {
      DrawRequest();
      wnoutrefresh(stdscr);
      doupdate();
    }
    return;
  }
  const ColourDepth depth = mono ? ColourDepth::kMono : colours_;
  if (depth != drawnDepth_) drawnValid_ = false;
  DrawCells(cells, depth);
  const CursorShape shape = PlaceCursor(cursor, mono);
  wnoutrefresh(stdscr);
  doupdate();
  EmitCursorShape(shape);
}

void TerminalScreen::UpdateStatus(const std::string& status) {
  if (!screen_ || TooSmall() || LINES <= kStatusRow || !drawnValid_) return;
  if (statusShown_ && status == status_) return;
  DrawStatus(status);
  wmove(stdscr, cursorRow_, cursorColumn_);
  wnoutrefresh(stdscr);
  doupdate();
}

void TerminalScreen::Bell() {
  if (screen_) beep();
}

void TerminalScreen::DrawCells(const uint8_t* cells, ColourDepth depth) {
  for (int row = 0; row < kScreenRows; ++row) {
    // Most rows of a frame are as drawn: a row is one compare, since on a
    // little-endian host drawn_ holds its cells as video memory does
    // (character, then attribute).
    if (drawnValid_ && std::endian::native == std::endian::little &&
        std::memcmp(&drawn_[row * kScreenColumns], cells + 2 * row * kScreenColumns,
                    2 * kScreenColumns) == 0)
      continue;
    for (int column = 0; column < kScreenColumns; ++column) {
      const int i = row * kScreenColumns + column;
      const uint8_t ch = cells[2 * i];
      const uint8_t attribute = cells[2 * i + 1];
      const uint16_t cell = static_cast<uint16_t>(ch | attribute << 8);
      if (drawnValid_ && drawn_[i] == cell) continue;
      drawn_[i] = cell;
      const CellStyle style = StyleForAttribute(attribute, depth);
      const cchar_t glyph = Glyph(style.blank ? 0 : ch, style);
      mvwadd_wch(stdscr, row, column, &glyph);
    }
  }
  drawnValid_ = true;
  drawnDepth_ = depth;
}

// The glyph of code page 437 `code` as the terminal can show it: itself in
// UTF-8, else the line-drawing set's piece when the terminal has that one
// (acsc), else an ASCII stand-in.
cchar_t TerminalScreen::Glyph(uint8_t code, const CellStyle& style) const {
  wchar_t glyph[2] = {static_cast<wchar_t>(Cp437ToUnicode(code)), 0};
  attr_t attrs = style.attrs;
  if (!utf8_) {
    const char piece = LineDrawingOf(code);
    const chtype acs = piece ? acs_map[static_cast<uint8_t>(piece)] : 0;
    if (acs & A_ALTCHARSET) {
      glyph[0] = static_cast<wchar_t>(acs & A_CHARTEXT);
      attrs |= A_ALTCHARSET;
    } else {
      glyph[0] = static_cast<wchar_t>(Cp437ToAscii(code));
    }
  }
  cchar_t out;
  setcchar(&out, glyph, attrs, style.pair, nullptr);
  return out;
}

void TerminalScreen::DrawRequest() {
  wattrset(stdscr, A_NORMAL);
  werase(stdscr);
  const std::vector<std::string> lines = EnlargeRequest(COLS, LINES, COLS);
  int top = (LINES - static_cast<int>(lines.size())) / 2;
  if (top < 0) top = 0;
  for (size_t i = 0; i < lines.size() && top + static_cast<int>(i) < LINES; ++i) {
    int left = (COLS - static_cast<int>(lines[i].size())) / 2;
    mvwaddstr(stdscr, top + static_cast<int>(i), left < 0 ? 0 : left, lines[i].c_str());
  }
  if (cursorVisible_ != 0) curs_set(0);
  cursorVisible_ = 0;
  requestShown_ = true;
}

void TerminalScreen::DrawStatus(const std::string& status) {
  // Outside UTF-8 the last column stays blank: ncurses then writes runs of
  // one character with the repeat sequence (rep), after which libvterm
  // (neovim's and Emacs' terminals, the tests') wraps one column early when
  // the run ends next to the last; writing that last cell scrolled the
  // whole screen a line.
  const int width = utf8_ ? COLS : COLS - 1;
  wattrset(stdscr, A_REVERSE);
  mvwaddstr(stdscr, kStatusRow, 0, FitToColumns(status, width, utf8_).c_str());
  wattrset(stdscr, A_NORMAL);
  wclrtoeol(stdscr);
  status_ = status;
  statusShown_ = true;
}

CursorShape TerminalScreen::PlaceCursor(const HardwareCursor& cursor, bool mono) {
  CursorShape shape = ShapeOfCursor(cursor.startLine, cursor.endLine, mono);
  if (cursor.row >= kScreenRows || cursor.column >= kScreenColumns) shape = CursorShape::kHidden;
  const int visible = shape == CursorShape::kHidden ? 0 : 1;
  if (visible) {
    cursorRow_ = cursor.row;
    cursorColumn_ = cursor.column;
    wmove(stdscr, cursorRow_, cursorColumn_);
  }
  if (visible != cursorVisible_) {
    curs_set(visible);
    cursorVisible_ = visible;
    // Showing the cursor (cnorm) may reset its shape in some terminals.
    if (visible) shapeSent_ = CursorShape::kHidden;
  }
  return shape;
}

// After doupdate: putp writes through stdio, not through ncurses' own
// output buffer, so it is flushed here. The shape does not depend on what
// was drawn before it.
void TerminalScreen::EmitCursorShape(CursorShape shape) {
  if (setShape_.empty() || shape == CursorShape::kHidden || shape == shapeSent_) return;
  // DECSCUSR: 1 blinking block, 3 blinking underline, as the PC's cursor.
  putp(tiparm(setShape_.c_str(), shape == CursorShape::kUnderline ? 3 : 1));
  std::fflush(stdout);
  shapeSent_ = shape;
  shapeChanged_ = true;
}
