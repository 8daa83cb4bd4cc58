/*
 * Runs a program on a pseudo-terminal and feeds what it writes to libvterm, so that tests can type
 * keys and read back the resulting screen. Start must come first, since it creates the pty, the
 * emulator and the child process. Output moves only when Pump runs, which the waiting calls do
 * between looks at their condition; the screen readers see just what has been pumped so far. Reap
 * records the child's end once, and exited_ then guards every later use of the pid. Rows and
 * columns count from 1 here and from 0 in libvterm.
 */
#include "tests/e2e/vterm_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <cerrno>
#include <cstring>
#include <sstream>

#include "tests/e2e/utf8_text.h"

namespace {

// PC colour n is ANSI colour kPcToAnsi[n & 7] (+ 8 for the bright half);
// the map is its own inverse.
constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

struct Rgb {
  uint8_t r, g, b;
};
// Indexed by PC colour, not ANSI: entry 1 is blue and entry 4 red. CellAt falls back on it for
// colours given as RGB.
constexpr Rgb kVga[16] = {{0, 0, 0},       {0, 0, 170},     {0, 170, 0},     {0, 170, 170},
                          {170, 0, 0},     {170, 0, 170},   {170, 85, 0},    {170, 170, 170},
                          {85, 85, 85},    {85, 85, 255},   {85, 255, 85},   {85, 255, 255},
                          {255, 85, 85},   {255, 85, 255},  {255, 255, 85},  {255, 255, 255}};

// The low three bits go through the map and the bright bit stays: ANSI 9 (bright red) gives 4 + 8
// = 12.
int AnsiToPc(int ansi) { return kPcToAnsi[ansi & 7] + (ansi & 8); }

using Clock = std::chrono::steady_clock;

// The PC colour is left out because CellAt derives it from the fields compared here. An indexed
// colour and a direct one with the same RGB count as different.
bool SameColour(const Colour& a, const Colour& b) {
  return a.isDefault == b.isDefault && a.indexed == b.indexed && a.index == b.index && a.r == b.r &&
         a.g == b.g && a.b == b.b;
}

}  // namespace

void PrintTo(const Colour& c, std::ostream* os) {
  if (c.isDefault) *os << "default ";
  if (c.indexed) *os << "index " << c.index << " ";
  *os << "rgb(" << int(c.r) << "," << int(c.g) << "," << int(c.b) << ") = PC colour " << c.pc;
}

bool SameCell(const Cell& a, const Cell& b) {
  return a.glyph == b.glyph && SameColour(a.fg, b.fg) && SameColour(a.bg, b.bg) && a.bold == b.bold &&
         a.blink == b.blink && a.reverse == b.reverse && a.underline == b.underline;
}

void PrintTo(const ExitStatus& s, std::ostream* os) {
  if (s.exited)
    *os << "exit code " << s.code;
  else
    *os << "killed by signal " << s.signal << " (" << strsignal(s.signal) << ")";
}

VtermSession::VtermSession() = default;

// A child not yet reaped is killed and waited for, so no test leaves a running process or a zombie
// behind. SIGKILL cannot be caught, so the blocking wait does not depend on the program's
// cooperation.
VtermSession::~VtermSession() {
  if (pid_ > 0 && !exited_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
  if (slave_ >= 0) close(slave_);
  if (vt_) vterm_free(vt_);
}

// The env strings are the child's whole environment; nothing is inherited from the test. A failure
// after fork shows up as the child's exit code: 126 when the directory or terminal could not be
// set up, 127 when exec failed.
testing::AssertionResult VtermSession::Start(const std::string& binary,
                                             const std::vector<std::string>& env,
                                             const std::string& workDir, int cols, int rows) {
  winsize size{};
  size.ws_col = static_cast<unsigned short>(cols);
  size.ws_row = static_cast<unsigned short>(rows);
  if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0)
    return testing::AssertionFailure() << "openpty: " << strerror(errno);
  // The program gets the terminal only as its standard streams. A copy of the master inherited
  // through exec would keep the pty alive after Close.
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave_, F_SETFD, FD_CLOEXEC);
  // Pump reads until nothing is left and Type writes to a program that may not be reading; both
  // rely on these calls returning instead of blocking.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  // Taken before the fork, while the program cannot have changed the settings yet.
  tcgetattr(master_, &initialTermios_);

  rows_ = rows;
  cols_ = cols;
  vt_ = vterm_new(rows, cols);
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, OnOutput, this);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_enable_altscreen(screen_, 1);
  // Static because libvterm keeps the pointer rather than a copy, so the table has to outlive
  // every session. The callbacks not set here stay null.
  static const VTermScreenCallbacks callbacks = [] {
    VTermScreenCallbacks c{};
    c.settermprop = OnTermProp;
    return c;
  }();
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  // Comes after the callbacks are set, so that properties announced by the reset reach OnTermProp.
  vterm_screen_reset(screen_, 1);

  // Everything the child needs is prepared before fork: only async-signal-
  // safe calls happen between fork and exec.
  std::vector<char*> envp;
  // The pointers refer to the caller's strings, which stay valid up to exec in the child's copy of
  // memory.
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  char* argv[] = {const_cast<char*>(binary.c_str()), nullptr};

  pid_ = fork();
  if (pid_ < 0) return testing::AssertionFailure() << "fork: " << strerror(errno);
  if (pid_ == 0) {
    // login_tty starts a new session with the pty as controlling terminal and standard streams,
    // which signals from keys and hangup depend on. The directory changes before exec, so a
    // relative binary path is resolved against workDir.
    if (chdir(workDir.c_str()) != 0 || login_tty(dup(slave_)) != 0) _exit(126);
    execve(argv[0], argv, envp.data());
    _exit(127);
  }
  return testing::AssertionSuccess();
}

// Called by libvterm from inside vterm_input_write, hence during Pump.
void VtermSession::OnOutput(const char* bytes, size_t length, void* user) {
  // The terminal's answers to queries go back to the program, as a real
  // terminal's do.
  auto* self = static_cast<VtermSession*>(user);
  while (length > 0) {
    ssize_t n = write(self->master_, bytes, length);
    if (n <= 0) return;
    bytes += n;
    length -= static_cast<size_t>(n);
  }
}

// altScreen_ holds the present state, while altScreenEntered_ counts entries and so still tells of
// a visit after the program has left. Returning 1 marks the property as handled.
int VtermSession::OnTermProp(VTermProp prop, VTermValue* value, void* user) {
  auto* self = static_cast<VtermSession*>(user);
  if (prop == VTERM_PROP_ALTSCREEN) {
    if (value->boolean) ++self->altScreenEntered_;
    self->altScreen_ = value->boolean != 0;
  }
  if (prop == VTERM_PROP_CURSORVISIBLE) self->cursorVisible_ = value->boolean != 0;
  return 1;
}

// Never blocks, and does nothing once the end is recorded, because a process can be waited for
// only once. A normal exit leaves signal at 0; a death by signal leaves code at -1.
void VtermSession::Reap() {
  if (pid_ <= 0 || exited_) return;
  int raw = 0;
  if (waitpid(pid_, &raw, WNOHANG) != pid_) return;
  exited_ = true;
  status_.exited = WIFEXITED(raw);
  status_.code = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  status_.signal = WIFSIGNALED(raw) ? WTERMSIG(raw) : 0;
}

// Waits up to timeoutMs for the first output, then takes all there is. After Close there is
// nothing to read and it just sleeps, so the waiting loops keep their pace.
void VtermSession::Pump(int timeoutMs) {
  if (master_ < 0) {
    poll(nullptr, 0, timeoutMs);
    return;
  }
  pollfd p{master_, POLLIN, 0};
  if (poll(&p, 1, timeoutMs) <= 0) return;
  char buffer[4096];
  for (;;) {
    ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) break;
    // Counted on the raw bytes, since after decoding the screen no longer shows how a glyph was
    // sent.
    for (ssize_t i = 0; i < n; ++i) bytesAboveAscii_ += static_cast<unsigned char>(buffer[i]) >= 0x80;
    wroteEscape_ |= std::memchr(buffer, 0x1B, static_cast<size_t>(n)) != nullptr;
    vterm_input_write(vt_, buffer, static_cast<size_t>(n));
  }
}

// The 20 ms is the longest pause between looks; output from the program ends it sooner. It matters
// for conditions that no output announces, such as bytes arriving on a serial line.
testing::AssertionResult VtermSession::WaitFor(const std::function<bool()>& done,
                                               const std::string& what,
                                               std::chrono::milliseconds timeout) {
  return PumpUntil(done, what, timeout, 20);
}

// The condition is looked at before the exit and the deadline, so a condition already met succeeds
// even with a timeout of zero or a program that has ended.
testing::AssertionResult VtermSession::PumpUntil(const std::function<bool()>& done,
                                                 const std::string& what,
                                                 std::chrono::milliseconds timeout, int stepMs) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    Pump(0);
    if (done()) return testing::AssertionSuccess();
    Reap();
    if (exited_) {
      // The program may have written between the last Pump and its exit, so its final output is
      // read and the condition tried once more.
      Pump(0);
      if (done()) return testing::AssertionSuccess();
      std::ostringstream s;
      PrintTo(status_, &s);
      return testing::AssertionFailure()
             << "portlux ended (" << s.str() << ") while waiting for " << what << "\n" << Dump();
    }
    if (Clock::now() >= deadline)
      return testing::AssertionFailure()
             << "no " << what << " within " << timeout.count() << " ms\n" << Dump();
    Pump(stepMs);
  }
}

// Types at the first look, even if the condition already holds, and then at most once per
// interval. Output can wake the loop early, which is why the time is checked instead of typing at
// every look.
testing::AssertionResult VtermSession::TypeEveryUntil(std::string_view bytes,
                                                      std::chrono::milliseconds interval,
                                                      const std::function<bool()>& done,
                                                      const std::string& what,
                                                      std::chrono::milliseconds timeout) {
  auto next = Clock::now();
  return PumpUntil(
      [&] {
        const auto now = Clock::now();
        if (now >= next) {
          Type(bytes);
          next = now + interval;
        }
        return done();
      },
      what, timeout, static_cast<int>(interval.count()));
}

testing::AssertionResult VtermSession::WaitForText(int row, int col, std::string_view utf8,
                                                   std::chrono::milliseconds timeout) {
  // Cells are counted in code points, not bytes: "┌─┤" is 9 bytes but 3 cells.
  const int count = static_cast<int>(Utf8ToU32(utf8).size());
  std::ostringstream what;
  what << "\"" << utf8 << "\" at row " << row << ", column " << col;
  return WaitFor([&] { return TextAt(row, col, count) == utf8; }, what.str(), timeout);
}

// The condition reaps the child itself, so PumpUntil sees the exit as success and not as a
// premature end. The status is written only on success.
testing::AssertionResult VtermSession::WaitForExit(ExitStatus* status,
                                                   std::chrono::milliseconds timeout) {
  testing::AssertionResult r = WaitFor(
      [&] {
        Reap();
        return exited_;
      },
      "exit of portlux", timeout);
  if (r) {
    Pump(0);  // what it wrote last (the terminal restored)
    *status = status_;
  }
  return r;
}

Cell VtermSession::CellAt(int row, int col) const {
  Cell cell;
  VTermScreenCell c{};
  if (row < 1 || row > rows_ || col < 1 || col > cols_) return cell;
  vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &c);
  // A cell never written holds 0 and reads as a space. Only the first code point is kept;
  // combining marks are dropped.
  cell.glyph = c.chars[0] ? static_cast<char32_t>(c.chars[0]) : U' ';
  cell.bold = c.attrs.bold;
  cell.blink = c.attrs.blink;
  cell.reverse = c.attrs.reverse;
  cell.underline = c.attrs.underline != 0;

  const VTermState* state = vterm_obtain_state(vt_);
  // Takes the colour by value because the conversion to RGB overwrites it in place; the default
  // and index flags are therefore read first. A default colour gets no PC colour.
  auto convert = [&](VTermColor colour) {
    Colour out;
    out.isDefault = VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour);
    out.indexed = VTERM_COLOR_IS_INDEXED(&colour);
    if (out.indexed) out.index = colour.indexed.idx;
    vterm_screen_convert_color_to_rgb(screen_, &colour);
    out.r = colour.rgb.red;
    out.g = colour.rgb.green;
    out.b = colour.rgb.blue;
    if (out.isDefault) return out;
    if (out.indexed && out.index < 16) {
      out.pc = AnsiToPc(out.index);
      return out;
    }
    // Direct colours, and indexes from 16 up, are matched by RGB: first against the terminal's own
    // palette, then against the VGA values. The first match wins, and a colour in neither keeps a
    // negative pc.
    for (int ansi = 0; ansi < 16 && out.pc < 0; ++ansi) {
      VTermColor p;
      vterm_state_get_palette_color(state, ansi, &p);
      vterm_screen_convert_color_to_rgb(screen_, &p);
      if (p.rgb.red == out.r && p.rgb.green == out.g && p.rgb.blue == out.b) out.pc = AnsiToPc(ansi);
    }
    for (int pc = 0; pc < 16 && out.pc < 0; ++pc)
      if (kVga[pc].r == out.r && kVga[pc].g == out.g && kVga[pc].b == out.b) out.pc = pc;
    return out;
  };
  cell.fg = convert(c.fg);
  cell.bg = convert(c.bg);
  // After the swap fg and bg are the colours as seen; the reverse flag stays set.
  if (cell.reverse) std::swap(cell.fg, cell.bg);
  return cell;
}

std::string VtermSession::TextAt(int row, int col, int count) const {
  std::u32string text;
  for (int i = 0; i < count; ++i) text += CellAt(row, col + i).glyph;
  return U32ToUtf8(text);
}

std::string VtermSession::ScreenText(int row) const { return TextAt(row, 1, cols_); }

// Each row is searched on its own, so text that wraps onto the next row is not found.
bool VtermSession::ScreenContains(std::string_view utf8) const {
  for (int row = 1; row <= rows_; ++row)
    if (ScreenText(row).find(utf8) != std::string::npos) return true;
  return false;
}

std::pair<int, int> VtermSession::CursorAt() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return {pos.row + 1, pos.col + 1};
}

std::string VtermSession::Dump() const {
  std::ostringstream s;
  const auto [cursorRow, cursorCol] = CursorAt();
  s << "screen " << cols_ << " x " << rows_ << (altScreen_ ? ", alternate screen" : "")
    << ", cursor at row " << cursorRow << " column " << cursorCol
    << (cursorVisible_ ? " (visible)" : " (hidden)") << ":\n";
  for (int row = 1; row <= rows_; ++row) {
    char label[16];
    std::snprintf(label, sizeof label, "%2d |", row);
    s << label << ScreenText(row) << "|\n";
  }
  return s.str();
}

// A program blocked on writing output will not read keys, so the loop drains its output whenever
// the pty takes no more. Without that both sides could wait for each other.
void VtermSession::Type(std::string_view bytes) {
  const auto deadline = Clock::now() + kWait;
  while (!bytes.empty() && Clock::now() < deadline) {
    ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n > 0)
      bytes.remove_prefix(static_cast<size_t>(n));
    else
      Pump(10);  // the program is not reading: keep its output flowing
  }
  if (!bytes.empty()) ADD_FAILURE() << "portlux took no keys for " << kWait.count() << " ms\n" << Dump();
}

void VtermSession::Resize(int cols, int rows) {
  winsize size{};
  size.ws_col = static_cast<unsigned short>(cols);
  size.ws_row = static_cast<unsigned short>(rows);
  // The kernel sends SIGWINCH to the foreground group on a change of size. The emulator and rows_
  // and cols_ must follow, as CellAt checks its bounds against them.
  ioctl(master_, TIOCSWINSZ, &size);
  vterm_set_size(vt_, rows, cols);
  rows_ = rows;
  cols_ = cols;
}

void VtermSession::Signal(int signal) {
  // Once reaped, the pid may belong to another process, so nothing is sent.
  if (pid_ > 0 && !exited_) kill(pid_, signal);
}

// Goes through the terminal to its whole foreground process group, as a signal key would, whereas
// Signal reaches the child alone.
void VtermSession::SignalForeground(int signal) {
  if (ioctl(master_, TIOCSIG, signal) != 0) ADD_FAILURE() << "TIOCSIG: " << strerror(errno);
}

// Closing the master hangs up the terminal, as when a terminal window is closed. The -1 tells Pump
// and ForegroundGroup, and keeps the destructor from closing the descriptor again.
void VtermSession::Close() {
  if (master_ >= 0) close(master_);
  master_ = -1;
}

pid_t VtermSession::ForegroundGroup() const { return master_ < 0 ? -1 : tcgetpgrp(master_); }

// Read through the master, which on Linux reports the settings of the program's side.
termios VtermSession::CurrentTermios() const {
  termios t{};
  tcgetattr(master_, &t);
  return t;
}
