#include "platform/host/terminal_screen.h"

#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/host/host_settings.h"
#include "platform/host/line_texts.h"
#include "platform/host/terminal_codes.h"
#include "platform/host/terminal_signals.h"
#include "platform/pc/cp437.h"

namespace {

constexpr int kStatusRow = kScreenRows;  // the 26th row, 0-based 25
// The status line's style, beside the 256 attribute bytes.
constexpr int kStatusStyle = 256;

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
  if (has_colors() && !CurrentHostSettings().mono) SetUpColours();

  setShape_ = Capability("Ss");
  resetShape_ = Capability("Se");
  // rmacs: a crash while line drawing was on must not leave the shell in it.
  reset_ = Capability("rmcup") + Capability("cnorm") + Capability("rmacs") + Capability("sgr0");
  if (!resetShape_.empty()) reset_ += resetShape_;
  else if (!setShape_.empty()) reset_ += tiparm(setShape_.c_str(), 0);

  codes_ = LoadTerminalCodes(colours_);
  SetUpGlyphs();
  out_.reserve(1 << 16);
  // ncurses draws nothing from here on: the frames are written here. Its
  // endwin now leaves it in the state a stop leaves it in, so that the
  // endwin of a stop or of the end gives the terminal's modes back; the
  // program's modes are taken again at once, and the first frame takes the
  // alternate screen.
  endwin();
  reset_prog_mode();
  drawnValid_ = false;
  entered_ = false;
  return true;
}

void TerminalScreen::SetUpColours() {
  if (start_color() != OK) return;
  use_default_colors();  // the mono styles and the status line in the terminal's own colours
  if (COLORS >= 16 && COLOR_PAIRS >= 8 * 16) {
    colours_ = ColourDepth::k16;
  } else if (COLORS >= 8 && COLOR_PAIRS >= 8 * 8) {
    colours_ = ColourDepth::k8;
  }
}

// The glyph of each code page 437 code as the terminal can show it: itself
// in UTF-8, else the line-drawing set's piece when the terminal's acsc has
// that one, else an ASCII stand-in. (ncurses' acs_map is no guide: it
// fills in the whole VT100 set for a terminal that switches sets as the
// VT100 does, whatever its acsc says.)
void TerminalScreen::SetUpGlyphs() {
  for (int code = 0; code < 256; ++code) {
    Glyph& g = glyphs_[code];
    std::string bytes;
    g.lineDrawing = false;
    if (utf8_) {
      AppendUtf8(bytes, Cp437ToUnicode(static_cast<uint8_t>(code)));
    } else {
      const char piece = LineDrawingOf(static_cast<uint8_t>(code));
      const char drawn = piece ? codes_.lineDrawing[static_cast<unsigned char>(piece) & 0x7F] : 0;
      if (drawn != 0 && !codes_.enterAcs.empty()) {
        bytes = drawn;
        g.lineDrawing = true;
      } else {
        bytes = Cp437ToAscii(static_cast<uint8_t>(code));
      }
    }
    g.length = static_cast<uint8_t>(bytes.size());
    std::memcpy(g.bytes, bytes.data(), bytes.size());
  }
}

void TerminalScreen::Close() {
  if (!screen_) return;
  Suspend();
  delscreen(screen_);
  screen_ = nullptr;
}

// The terminal as it was: the cursor's shape and visibility, plain
// attributes. ncurses' endwin then moves the cursor to the last line,
// leaves the alternate screen (rmcup) and gives the modes back.
void TerminalScreen::Suspend() {
  if (!screen_ || suspended_) return;
  if (shapeChanged_) {
    if (!resetShape_.empty()) out_ += resetShape_;
    else if (!setShape_.empty()) out_ += tiparm(setShape_.c_str(), 0);
  }
  out_ += codes_.cursorNormal;
  out_ += codes_.sgr0;
  if (lineDrawing_ != 0) out_ += codes_.exitAcs;
  Flush();
  endwin();
  suspended_ = true;
  entered_ = false;
}

void TerminalScreen::Resume() {
  if (!screen_ || !suspended_) return;
  suspended_ = false;
  // The next frame takes the terminal's screen again (smcup); the modes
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
  // Whatever the terminal did to its contents, it is all drawn again.
  drawnValid_ = false;
  statusShown_ = false;
  requestShown_ = false;
}

// One write for the frame; a terminal that is gone takes nothing more.
void TerminalScreen::Flush() {
  size_t done = 0;
  while (done < out_.size()) {
    const ssize_t n = write(STDOUT_FILENO, out_.data() + done, out_.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      pollfd fd{STDOUT_FILENO, POLLOUT, 0};
      poll(&fd, 1, 100);
    } else {
      break;
    }
  }
  out_.clear();
}

void TerminalScreen::MoveTo(int row, int column) {
  if (row == row_ && column == column_) return;
  // Without msgr the attributes may not be kept through a move.
  if (!codes_.moveInStandout && style_ != -1) {
    out_ += codes_.sgr0;
    style_ = -1;
    lineDrawing_ = -1;
  }
  AppendCursorMove(codes_, row, column, out_);
  row_ = row;
  column_ = column;
}

// The style codes begin with sgr0, which may end the line-drawing set too.
void TerminalScreen::SetStyle(int style) {
  if (style == style_) return;
  out_ += style == kStatusStyle ? codes_.sgr0 + codes_.reverse : styleCodes_[style];
  style_ = style;
  lineDrawing_ = -1;
}

void TerminalScreen::PutCell(int row, int column, uint8_t code, uint8_t attribute) {
  // With automatic margins and no late wrap, the last cell of the screen
  // would scroll it a line: it is left as it is.
  if (row == LINES - 1 && column == COLS - 1 && codes_.autoMargins && !codes_.lateWrap) return;
  MoveTo(row, column);
  SetStyle(attribute);
  const Glyph& g = glyphs_[blankStyle_[attribute] ? 0 : code];
  if (!utf8_ && lineDrawing_ != (g.lineDrawing ? 1 : 0)) {
    out_ += g.lineDrawing ? codes_.enterAcs : codes_.exitAcs;
    lineDrawing_ = g.lineDrawing ? 1 : 0;
  }
  out_.append(g.bytes, g.length);
  // In the last column the cursor waits to wrap, or has wrapped: its place
  // is not known.
  if (column + 1 < COLS) {
    column_ = column + 1;
  } else {
    row_ = -1;
  }
}

void TerminalScreen::ClearAll() {
  out_ += codes_.sgr0;
  out_ += codes_.clearScreen;
  style_ = -1;
  lineDrawing_ = -1;
  row_ = 0;
  column_ = 0;
}

// Drawing is reached from the cold branches of the receive path (a wait
// there serves the host), which is compiled with everything it calls
// inlined: the frame's encoding stays out of it, as ncurses' drawing was.
[[gnu::noinline]] void TerminalScreen::Present(const uint8_t* cells, bool mono,
                                               const HardwareCursor& cursor) {
  if (!screen_ || suspended_) return;
  if (!entered_) {
    out_ += codes_.enterCa;
    entered_ = true;
    drawnValid_ = false;
    statusShown_ = false;
    requestShown_ = false;
  }
  if (TakeResizeRequest()) ApplyResize();
  if (TooSmall()) {
    if (!requestShown_) DrawRequest();
    Flush();
    return;
  }
  const ColourDepth depth = mono ? ColourDepth::kMono : colours_;
  if (depth != drawnDepth_) drawnValid_ = false;
  DrawCells(cells, depth);
  const CursorShape shape = PlaceCursor(cursor, mono);
  EmitCursorShape(shape);
  Flush();
}

[[gnu::noinline]] void TerminalScreen::UpdateStatus(const std::string& status) {
  if (!screen_ || suspended_ || !entered_ || TooSmall() || LINES <= kStatusRow || !drawnValid_) return;
  if (statusShown_ && status == status_) return;
  DrawStatus(status);
  if (cursorVisible_ == 1) MoveTo(cursorRow_, cursorColumn_);
  Flush();
}

// Rung with the frame that follows: Present writes it with the cells.
void TerminalScreen::Bell() {
  if (screen_) out_ += codes_.bell;
}

namespace {

// A scroll is worth its codes when it saves redrawing this many rows.
constexpr int kRowsAScrollSaves = 3;
// A cursor address is "ESC [ row ; column H", 6 to 8 bytes.
constexpr int kCellsRewrittenForAMove = 4;

}  // namespace

void TerminalScreen::DrawCells(const uint8_t* cells, ColourDepth depth) {
  if (!stylesValid_ || styleDepth_ != depth) {
    for (int a = 0; a < 256; ++a) {
      const CellStyle style = StyleForAttribute(static_cast<uint8_t>(a), depth);
      styleCodes_[a] = StyleCodes(codes_, style, depth);
      blankStyle_[a] = style.blank;
    }
    styleDepth_ = depth;
    stylesValid_ = true;
    style_ = -1;
  }
  // Most rows of a frame are as drawn: a row is one compare, since on a
  // little-endian host drawn_ holds its cells as video memory does
  // (character, then attribute). A scroll below keeps this up to date.
  bool changed[kScreenRows];
  for (int row = 0; row < kScreenRows; ++row)
    changed[row] = !drawnValid_ || std::endian::native != std::endian::little || RowChanged(cells, row);
  if (!drawnValid_) {
    ClearAll();
    statusShown_ = false;
  } else if (std::endian::native == std::endian::little) {
    ScrollLikeTheCells(cells, changed);
  }
  for (int row = 0; row < kScreenRows; ++row) {
    if (!changed[row]) continue;
    const bool stale = !drawnValid_ || rowStale_[row];
    rowStale_[row] = false;
    for (int column = 0; column < kScreenColumns; ++column) {
      const int i = row * kScreenColumns + column;
      const uint8_t ch = cells[2 * i];
      const uint8_t attribute = cells[2 * i + 1];
      const uint16_t cell = static_cast<uint16_t>(ch | attribute << 8);
      if (!stale && drawn_[i] == cell) continue;
      drawn_[i] = cell;
      // A few unchanged cells between the cursor and this one are written
      // again: fewer bytes than a cursor address (the hex area changes
      // every third cell).
      if (row == row_ && column > column_ && column - column_ <= kCellsRewrittenForAMove)
        for (int between = column_; between < column; ++between) {
          const int j = row * kScreenColumns + between;
          PutCell(row, between, cells[2 * j], cells[2 * j + 1]);
        }
      PutCell(row, column, ch, attribute);
    }
  }
  drawnValid_ = true;
  drawnDepth_ = depth;
}


// The traffic areas scroll a line at a time, many times a frame in a
// flood: where rows of the frame are rows as drawn moved up, the terminal
// moves them itself (a scroll region, and as many line feeds at its foot),
// and only what scrolled in is written. Up to two regions a frame, one for
// each area, each where it saves the most rows. Rows as drawn and the
// frame's rows are compared whole (160 bytes, one memcmp each). `changed`
// says which rows differ from drawn_, and is kept so through the scrolls.
void TerminalScreen::ScrollLikeTheCells(const uint8_t* cells, bool (&changed)[kScreenRows]) {
  if (codes_.scrollRegion.empty() || codes_.scrollForward.empty()) return;
  auto drawnRow = [&](int row) { return reinterpret_cast<const uint8_t*>(&drawn_[row * kScreenColumns]); };
  auto frameRow = [&](int row) { return cells + 2 * row * kScreenColumns; };
  constexpr size_t kRowBytes = 2 * kScreenColumns;
  int changedRows = 0;
  for (const bool c : changed) changedRows += c;
  if (changedRows < kRowsAScrollSaves) return;  // one byte to an idle program: no search
  for (int region = 0; region < 2; ++region) {
    int bestBy = 0, bestTop = 0, bestBottom = 0, bestGain = kRowsAScrollSaves - 1;
    for (int by = 1; by < kScreenRows; ++by) {
      auto moved = [&](int r) {
        return !rowStale_[r + by] && std::memcmp(drawnRow(r + by), frameRow(r), kRowBytes) == 0;
      };
      int row = 0;
      while (row + by < kScreenRows) {
        if (!changed[row] || !moved(row)) {
          ++row;
          continue;
        }
        const int top = row;
        int gain = 0;
        for (; row + by < kScreenRows && moved(row); ++row) gain += changed[row];
        if (gain > bestGain) {
          bestGain = gain;
          bestBy = by;
          bestTop = top;
          bestBottom = row - 1 + by;
        }
      }
    }
    if (bestBy == 0) return;
    ScrollRows(bestTop, bestBottom, bestBy);
    for (int row = bestTop; row <= bestBottom; ++row) changed[row] = RowChanged(cells, row);
  }
}

// Whether row `row` of the frame is not as drawn_ (or drawn_ does not know
// it: it scrolled in blank). Little-endian hosts only.
bool TerminalScreen::RowChanged(const uint8_t* cells, int row) const {
  return rowStale_[row] || std::memcmp(&drawn_[row * kScreenColumns], cells + 2 * row * kScreenColumns,
                                       2 * kScreenColumns) != 0;
}

// Rows top..bottom move up `by` on the terminal and in drawn_; the rows
// that come in at the foot are blank and drawn afresh.
void TerminalScreen::ScrollRows(int top, int bottom, int by) {
  if (style_ != -1) {
    out_ += codes_.sgr0;  // the rows coming in blank in the terminal's own colours
    style_ = -1;
    lineDrawing_ = -1;
  }
  out_ += tiparm(codes_.scrollRegion.c_str(), top, bottom);
  AppendCursorMove(codes_, bottom, 0, out_);
  for (int i = 0; i < by; ++i) out_ += codes_.scrollForward;
  out_ += tiparm(codes_.scrollRegion.c_str(), 0, LINES - 1);
  row_ = -1;  // csr leaves the cursor where the terminal likes
  std::memmove(&drawn_[top * kScreenColumns], &drawn_[(top + by) * kScreenColumns],
               sizeof drawn_[0] * kScreenColumns * (bottom - top + 1 - by));
  for (int row = top; row <= bottom - by; ++row) rowStale_[row] = rowStale_[row + by];
  for (int row = bottom - by + 1; row <= bottom; ++row) rowStale_[row] = true;
}

void TerminalScreen::DrawRequest() {
  ClearAll();
  const std::vector<std::string> lines = EnlargeRequest(COLS, LINES, COLS);
  int top = (LINES - static_cast<int>(lines.size())) / 2;
  if (top < 0) top = 0;
  for (size_t i = 0; i < lines.size() && top + static_cast<int>(i) < LINES; ++i) {
    int left = (COLS - static_cast<int>(lines[i].size())) / 2;
    MoveTo(top + static_cast<int>(i), left < 0 ? 0 : left);
    out_ += lines[i];
    row_ = -1;
  }
  if (cursorVisible_ != 0) out_ += codes_.cursorHidden;
  cursorVisible_ = 0;
  requestShown_ = true;
  drawnValid_ = false;
}

void TerminalScreen::DrawStatus(const std::string& status) {
  // Outside UTF-8 the last column stays blank, as it always has there; so
  // it does where writing the last cell of the screen would scroll it.
  const bool lastCellScrolls = kStatusRow == LINES - 1 && codes_.autoMargins && !codes_.lateWrap;
  const int width = utf8_ && !lastCellScrolls ? COLS : COLS - 1;
  MoveTo(kStatusRow, 0);
  SetStyle(kStatusStyle);
  if (!utf8_ && lineDrawing_ != 0) {
    out_ += codes_.exitAcs;
    lineDrawing_ = 0;
  }
  out_ += FitToColumns(status, width, utf8_);
  row_ = -1;
  if (width < COLS) {
    out_ += codes_.sgr0;
    style_ = -1;
    out_ += codes_.clearToEol;
  }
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
    MoveTo(cursorRow_, cursorColumn_);
  }
  if (visible != cursorVisible_) {
    out_ += visible ? codes_.cursorNormal : codes_.cursorHidden;
    cursorVisible_ = visible;
    // Showing the cursor (cnorm) may reset its shape in some terminals.
    if (visible) shapeSent_ = CursorShape::kHidden;
  }
  return shape;
}

// The shape does not depend on what was drawn before it.
void TerminalScreen::EmitCursorShape(CursorShape shape) {
  if (setShape_.empty() || shape == CursorShape::kHidden || shape == shapeSent_) return;
  // DECSCUSR: 1 blinking block, 3 blinking underline, as the PC's cursor.
  out_ += tiparm(setShape_.c_str(), shape == CursorShape::kUnderline ? 3 : 1);
  shapeSent_ = shape;
  shapeChanged_ = true;
}
