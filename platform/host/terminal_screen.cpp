#include "platform/host/terminal_screen.h"

#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/host/capability_format.h"
#include "platform/host/host_settings.h"
#include "platform/host/line_texts.h"
#include "platform/host/short_terminal.h"
#include "platform/host/terminal_signals.h"

namespace {

constexpr int kStatusRow = kScreenRows;  // the 26th row, 0-based 25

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

  const TerminalCodes codes = LoadTerminalCodes(colours_);
  // rmacs: a crash while line drawing was on must not leave the shell in it.
  reset_ = Capability("rmcup") + codes.cursorNormal + codes.exitAcs + codes.sgr0;
  if (!codes.resetCursorShape.empty()) reset_ += codes.resetCursorShape;
  else if (!codes.setCursorShape.empty()) reset_ += FormatCapability(codes.setCursorShape, 0);

  encoder_ = FrameEncoder(codes, utf8_, kScreenRows, kScreenColumns);
  SizeFrames();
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
  encoder_.Release(out_);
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
}

bool TerminalScreen::TooSmall() const { return LINES < kLeastTerminalRows || COLS < kScreenColumns; }

// A terminal of all 25 rows shows the frame as it is; one of 24 shows its
// first 24 rows, with row 25's text folded into the last (short_terminal.h).
void TerminalScreen::SizeFrames() {
  encoder_.SetTerminalSize(LINES, COLS);
  frameRows_ = LINES < kScreenRows ? kLeastTerminalRows : kScreenRows;
  encoder_.SetFrameRows(frameRows_);
}

void TerminalScreen::ApplyResize() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
    resizeterm(size.ws_row, size.ws_col);
  SizeFrames();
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

// Drawing is reached from the cold branches of the receive path (a wait
// there serves the host), which is compiled with everything it calls
// inlined: the frame's encoding stays out of it, as ncurses' drawing was.
[[gnu::noinline]] void TerminalScreen::Present(const uint8_t* cells, bool mono,
                                               const HardwareCursor& cursor) {
  if (!screen_ || suspended_) return;
  if (!entered_) {
    out_ += encoder_.Codes().enterCa;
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
  FrameCursor place{cursor.row, cursor.column, ShapeOfCursor(cursor.startLine, cursor.endLine, mono)};
  const uint8_t* frame = cells;
  if (frameRows_ < kScreenRows) {
    FoldLastRow(cells, folded_);
    place.row = FoldedCursorRow(cells, cursor.row);
    frame = folded_;
  }
  if (encoder_.EncodeFrame(drawnValid_ ? drawn_ : nullptr, frame, depth, place, out_)) statusShown_ = false;
  std::memcpy(drawn_, frame, sizeof drawn_);
  drawnValid_ = true;
  Flush();
}

[[gnu::noinline]] void TerminalScreen::UpdateStatus(const std::string& status) {
  if (!screen_ || suspended_ || !entered_ || TooSmall() || LINES <= kStatusRow || !drawnValid_) return;
  if (statusShown_ && status == status_) return;
  DrawStatus(status);
  encoder_.ReturnCursor(out_);
  Flush();
}

// Rung with the frame that follows: Present writes it with the cells.
void TerminalScreen::Bell() {
  if (screen_) out_ += encoder_.Codes().bell;
}

void TerminalScreen::DrawRequest() {
  encoder_.Clear(out_);
  const std::vector<std::string> lines = EnlargeRequest(COLS, LINES, COLS);
  int top = (LINES - static_cast<int>(lines.size())) / 2;
  if (top < 0) top = 0;
  for (size_t i = 0; i < lines.size() && top + static_cast<int>(i) < LINES; ++i) {
    int left = (COLS - static_cast<int>(lines[i].size())) / 2;
    encoder_.WriteText(top + static_cast<int>(i), left < 0 ? 0 : left, lines[i], false, out_);
  }
  encoder_.HideCursor(out_);
  requestShown_ = true;
  drawnValid_ = false;
}

void TerminalScreen::DrawStatus(const std::string& status) {
  // Outside UTF-8 the last column stays blank, as it always has there; so
  // it does where writing the last cell of the screen would scroll it.
  const TerminalCodes& codes = encoder_.Codes();
  const bool lastCellScrolls = kStatusRow == LINES - 1 && codes.autoMargins && !codes.lateWrap;
  const int width = utf8_ && !lastCellScrolls ? COLS : COLS - 1;
  encoder_.WriteText(kStatusRow, 0, FitToColumns(status, width, utf8_), true, out_);
  if (width < COLS) encoder_.ClearToEndOfRow(out_);
  status_ = status;
  statusShown_ = true;
}
