// A program run in a pseudo-terminal whose output feeds a libvterm terminal
// of the same size, so that tests read the screen as a user would see it.
// Every wait is bounded and fails with a dump of the screen.
#pragma once
#include <gtest/gtest.h>
#include <sys/types.h>
#include <termios.h>
#include <vterm.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

constexpr std::chrono::milliseconds kWait{15000};  // generous: a loaded CI machine, sanitizers

// A colour as the terminal shows it. `pc` is the PC text colour (0-15) it
// stands for: a palette index of the 16-colour set, or an RGB value of that
// palette or of the VGA one; -1 for the terminal's default colours (which
// depend on the user's theme) and anything else.
struct Colour {
  bool isDefault = false;
  bool indexed = false;
  int index = -1;
  uint8_t r = 0, g = 0, b = 0;
  int pc = -1;
};
void PrintTo(const Colour& c, std::ostream* os);

// One cell; fg and bg are the colours shown, swapped already when the cell
// is in reverse video.
struct Cell {
  char32_t glyph = U' ';
  Colour fg, bg;
  bool bold = false, blink = false, reverse = false, underline = false;
};

// Whether two cells look the same: glyph, colours and attributes.
bool SameCell(const Cell& a, const Cell& b);

struct ExitStatus {
  bool exited = false;  // ended with a code (else killed by `signal`)
  int code = -1;
  int signal = 0;
};
void PrintTo(const ExitStatus& s, std::ostream* os);

class VtermSession {
 public:
  VtermSession();
  ~VtermSession();  // a child still running is killed
  VtermSession(const VtermSession&) = delete;
  VtermSession& operator=(const VtermSession&) = delete;

  // Runs `binary` in `workDir` with exactly `env` ("NAME=value" each) on a
  // new pseudo-terminal of `cols` x `rows`.
  testing::AssertionResult Start(const std::string& binary, const std::vector<std::string>& env,
                                 const std::string& workDir, int cols, int rows);

  // Rows and columns are 1-based screen positions.
  testing::AssertionResult WaitForText(int row, int col, std::string_view utf8,
                                       std::chrono::milliseconds timeout = kWait);
  // Pumps the child's output until `done` is true; fails when the child ends
  // first or the timeout passes.
  testing::AssertionResult WaitFor(const std::function<bool()>& done, const std::string& what,
                                   std::chrono::milliseconds timeout = kWait);
  testing::AssertionResult WaitForExit(ExitStatus* status, std::chrono::milliseconds timeout = kWait);
  // As WaitFor, typing `bytes` every `interval` meanwhile (a key held down
  // or hammered), the first time at once.
  testing::AssertionResult TypeEveryUntil(std::string_view bytes, std::chrono::milliseconds interval,
                                          const std::function<bool()>& done, const std::string& what,
                                          std::chrono::milliseconds timeout = kWait);

  Cell CellAt(int row, int col) const;
  std::string TextAt(int row, int col, int count) const;  // UTF-8
  std::string ScreenText(int row) const;                  // the whole row
  bool ScreenContains(std::string_view utf8) const;
  // The terminal cursor as (row, column).
  std::pair<int, int> CursorAt() const;
  std::string Dump() const;

  void Type(std::string_view bytes);     // as keys typed on the terminal
  void Resize(int cols, int rows);       // the kernel sends SIGWINCH
  void Signal(int signal);
  pid_t Pid() const { return pid_; }  // the program's process; -1 before Start
  // SIGINT, SIGQUIT or SIGTSTP to the terminal's foreground group, sent by
  // the terminal driver as for a key typed in the normal mode (TIOCSIG).
  void SignalForeground(int signal);
  // The terminal's window closed: the master side goes, the program's tty
  // is hung up. Nothing is read or typed after it.
  void Close();

  // The terminal's foreground process group, -1 once it is closed.
  pid_t ForegroundGroup() const;

  // The terminal's settings before the child started and now.
  const termios& InitialTermios() const { return initialTermios_; }
  termios CurrentTermios() const;
  bool AltScreen() const { return altScreen_; }
  // How often the program asked for the alternate screen so far, whether
  // or not it was already there (a terminal may have lost the request that
  // left it: Ctrl-C in the normal mode throws away output not yet shown).
  int AltScreenEntered() const { return altScreenEntered_; }
  bool CursorVisible() const { return cursorVisible_; }
  // Bytes of 80h and above that the program wrote to the terminal so far
  // (none where it may write only ASCII).
  size_t BytesAboveAscii() const { return bytesAboveAscii_; }
  // Whether the program ever wrote an Esc byte: it drove the terminal (a
  // mode, the alternate screen, a clear) instead of only printing text.
  bool WroteEscape() const { return wroteEscape_; }

 private:
  void Pump(int timeoutMs);
  // WaitFor, the output pumped for up to `stepMs` between looks.
  testing::AssertionResult PumpUntil(const std::function<bool()>& done, const std::string& what,
                                     std::chrono::milliseconds timeout, int stepMs);
  void Reap();
  static int OnTermProp(VTermProp prop, VTermValue* value, void* user);
  static void OnOutput(const char* bytes, size_t length, void* user);

  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  int rows_ = 0, cols_ = 0;
  int master_ = -1;
  int slave_ = -1;  // held open so the terminal's settings outlive the child
  pid_t pid_ = -1;
  bool exited_ = false;
  ExitStatus status_;
  termios initialTermios_{};
  bool altScreen_ = false;
  int altScreenEntered_ = 0;
  bool cursorVisible_ = true;
  size_t bytesAboveAscii_ = 0;
  bool wroteEscape_ = false;
};
