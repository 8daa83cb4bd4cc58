// The real host: the user's terminal and the serial lines that
// PORTLUX_COM1 and PORTLUX_COM2 map.
//
// Standard input is read here, byte for byte as the terminal sends it (the
// scheduler hands the bytes to the key decoder); the screen is drawn by
// TerminalScreen; signals are set up by terminal_signals. Every way out
// (Exit, exit() from anywhere, a fatal signal) gives the lines and the
// terminal back.
#include "platform/host/terminal_host.h"

#include <poll.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos/capture_target.h"
#include "platform/host/host_exec.h"
#include "platform/host/host_settings.h"
#include "platform/host/line_factory.h"
#include "platform/host/terminal_screen.h"
#include "platform/host/terminal_signals.h"
#include "platform/pc/bios_video.h"
#include "platform/pc/command_prefix.h"
#include "platform/pc/input_map.h"
#include "platform/pc/key_reading.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/scheduler.h"
#include "platform/pc/session_log.h"
#include "platform/pc/uart8250.h"
#include "platform/pc/video_memory.h"

namespace {

class TerminalHost final : public Host {
 public:
  bool Start();
  // Lines released, terminal as it was; only the first call does anything.
  void Restore();

  uint64_t NowMicros() override;
  void Sleep(uint64_t deadline, bool wakeOnInput, unsigned lineInterest) override;
  size_t ReadInput(uint8_t* buffer, size_t capacity) override;
  void TakePendingBreak() override { TakePendingSignals(); }
  bool WaitForFile(int fd, short events, uint64_t deadline) override;
  void Present() override;
  void Tone(uint16_t hz) override;
  LineBackend& Line(int index) override { return *lines_[index & 1]; }
  std::vector<std::string> Environment() override { return ProcessEnvironment(); }
  std::string UserShell() override { return UsersShell(); }
  int RunProgram(const ChildProgram& child) override;
  [[noreturn]] void Exit(int code, const char* report) override;

 private:
  std::string StatusText() const;
  void AfterWake();
  // The terminal in the user's own modes, and taken again: raw, all of it
  // drawn anew at its size now.
  void GiveTerminalBack();
  void TakeTerminalAgain();
  bool FollowJobControl();
  void TerminalGone();

  TerminalScreen screen_;
  std::unique_ptr<LineBackend> lines_[2];
  bool bellPending_ = false;
  termios original_{};
  bool haveOriginal_ = false;
  bool restored_ = false;
  bool inputGone_ = false;  // standard input hung up: never polled again
  // The wait that just ended looked at the terminal and found nothing to
  // read: the read that the event loop makes next needs no poll of its own.
  bool inputSeenEmpty_ = false;
  uint16_t toneHz_ = 0;
  std::vector<pollfd> fds_;
};

TerminalHost* running = nullptr;

void RestoreAtExit() {
  if (running) running->Restore();
}

// The user's locale: in UTF-8 the code page's glyphs are written as UTF-8,
// in any other the screen keeps to ASCII and line drawing (TerminalScreen).
void ChooseLocale() { std::setlocale(LC_ALL, ""); }

timespec ToTimespec(uint64_t micros) {
  timespec ts;
  ts.tv_sec = static_cast<time_t>(micros / 1'000'000);
  ts.tv_nsec = static_cast<long>(micros % 1'000'000) * 1000;
  return ts;
}

bool Hangup(short revents) { return (revents & (POLLHUP | POLLERR | POLLNVAL)) && !(revents & POLLIN); }

bool TerminalHost::Start() {
  ChooseLocale();
  InstallHostSignals();
  // Started in the background (portlux &): nothing is taken, the terminal
  // and the lines, until the shell brings the program forward.
  if (!WaitForForeground()) {
    std::fputs("portlux: started in the background, with no shell to bring it forward\n", stderr);
    return false;
  }
  haveOriginal_ = tcgetattr(STDIN_FILENO, &original_) == 0;
  const HostSettings& settings = CurrentHostSettings();
  for (int i = 0; i < 2; ++i) {
    const auto& mapping = settings.lineMapping[i];
    lines_[i] = CreateLineBackend(i, mapping ? mapping->c_str() : nullptr);
  }
  if (!settings.logPath.empty()) {
    timespec wall;
    clock_gettime(CLOCK_REALTIME, &wall);
    const int64_t wallMicros = int64_t{wall.tv_sec} * 1'000'000 + wall.tv_nsec / 1000;
    SessionLogOpen(settings.logPath, wallMicros - static_cast<int64_t>(NowMicros()));
  }
  // A Ctrl-C typed since the start is a break: its signal is taken while
  // the terminal is in the user's modes still, which make signals of keys.
  TakePendingSignals();
  std::string error;
  if (!screen_.Open(error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
  }
  const std::string& reset = screen_.ResetSequence();
  SetCrashCleanup(lines_[0].get(), lines_[1].get(), haveOriginal_ ? &original_ : nullptr,
                  reset.data(), reset.size());
  running = this;
  std::atexit(RestoreAtExit);
  return true;
}

void TerminalHost::Restore() {
  if (restored_) return;
  restored_ = true;
  SessionLogClose();
  for (auto& line : lines_)
    if (line) line->Release();
  screen_.Close();
  if (haveOriginal_) tcsetattr(STDIN_FILENO, TCSADRAIN, &original_);
  ClearCrashCleanup();
}

uint64_t TerminalHost::NowMicros() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1'000'000 + static_cast<uint64_t>(ts.tv_nsec) / 1000;
}

void TerminalHost::Sleep(uint64_t deadline, bool wakeOnInput, unsigned lineInterest) {
  // A line may have changed its state anywhere since the last look (its
  // Service in the event loop, a read or write that found it gone, the
  // program opening it): the status row is brought up to date before the
  // program blocks, not only after it wakes.
  if (ResizeRequested()) Present();
  else screen_.UpdateStatus(StatusText());
  const uint64_t now = NowMicros();
  if (deadline <= now) return;
  uint64_t wait = deadline == kNoDeadline ? UINT64_MAX : deadline - now;
  fds_.clear();
  if (wakeOnInput && !inputGone_) fds_.push_back({STDIN_FILENO, POLLIN, 0});
  const size_t firstLineFd = fds_.size();
  for (int i = 0; i < 2; ++i) {
    lines_[i]->AddPollFds(fds_, (lineInterest & LineInterest(i, kLineInput)) != 0,
                          (lineInterest & LineInterest(i, kLineOutput)) != 0);
    uint64_t timer = lines_[i]->NextTimerMicros();
    if (timer < wait) wait = timer;
  }
  timespec timeout = ToTimespec(wait);
  // The wake-up signals are blocked everywhere but here: one that came
  // since the last look ends this wait at once.
  const bool woken = ppoll(fds_.data(), fds_.size(), wait == UINT64_MAX ? nullptr : &timeout,
                           WaitSignalMask()) > 0;
  FollowJobControl();
  if (firstLineFd == 1 && Hangup(fds_[0].revents)) TerminalGone();
  inputSeenEmpty_ = woken && firstLineFd == 1 && fds_[0].revents == 0;
  AfterWake();
}

// The event loop serves the lines after every wait (Service), and the
// status row is brought up to date before the next one.
void TerminalHost::AfterWake() {
  if (ResizeRequested()) Present();
}

size_t TerminalHost::ReadInput(uint8_t* buffer, size_t capacity) {
  if (inputGone_) return 0;
  if (inputSeenEmpty_) {
    inputSeenEmpty_ = false;
    return 0;
  }
  // A zero-timeout ppoll with the wake-up signals open: besides telling
  // whether input waits, it lets a pending SIGINT/SIGTERM through while the
  // program is too busy to sleep.
  pollfd fd{STDIN_FILENO, POLLIN, 0};
  const timespec zero{0, 0};
  const int ready = ppoll(&fd, 1, &zero, WaitSignalMask());
  // After a stop what the poll saw is old: the shell may have read it.
  if (FollowJobControl() || ready <= 0) return 0;
  if (Hangup(fd.revents)) {
    TerminalGone();
    return 0;
  }
  if (!(fd.revents & POLLIN)) return 0;
  ssize_t n = read(STDIN_FILENO, buffer, capacity);
  if (n > 0) return static_cast<size_t>(n);
  if (n == 0 || (errno != EAGAIN && errno != EINTR)) TerminalGone();
  return 0;
}

// The wake-up signals are let in as in Sleep: a break runs its handler and
// ends the wait. A resize or a stop is left to the next Sleep.
bool TerminalHost::WaitForFile(int fd, short events, uint64_t deadline) {
  const uint64_t now = NowMicros();
  const timespec timeout = ToTimespec(deadline > now ? deadline - now : 0);
  pollfd file{fd, events, 0};
  return ppoll(&file, 1, &timeout, WaitSignalMask()) > 0;
}

// After a wait in which signals could come. A stop request (SIGTSTP) gives
// the terminal back and stops; a continue, after that or after a SIGSTOP
// that came without warning (meanwhile the shell may have put the terminal
// in its own modes), takes it again, raw, and redraws all of it. The
// terminal is touched only in the foreground: continued in the background
// the program stops again until it is brought forward. True when it did
// any of this.
bool TerminalHost::FollowJobControl() {
  const bool stop = TakeStopRequest();
  if (!stop && !TakeContinued()) return false;
  WaitForForeground();
  GiveTerminalBack();
  if (stop) {
    StopUntilContinued();
    WaitForForeground();
  }
  TakeTerminalAgain();
  return true;
}

void TerminalHost::GiveTerminalBack() {
  screen_.Suspend();
  if (haveOriginal_) tcsetattr(STDIN_FILENO, TCSADRAIN, &original_);
}

void TerminalHost::TakeTerminalAgain() {
  screen_.Resume();
  Present();
}

int TerminalHost::RunProgram(const ChildProgram& child) {
  return RunChildOnTerminal(child, [this] { GiveTerminalBack(); }, [this] { TakeTerminalAgain(); });
}

// The terminal went away (its window closed): nothing can be typed any
// more, so the program stops as on a break.
void TerminalHost::TerminalGone() {
  inputGone_ = true;
  NoteBreakFromSignal();
}

void TerminalHost::Present() {
  if (bellPending_) {
    bellPending_ = false;
    screen_.Bell();
  }
  // The program's cells go out first and the status row after them, in a
  // write of its own when its text changed: building the status text is
  // the slowest part of a frame, and a received byte is not kept waiting
  // behind a row that is nearly always as it was.
  screen_.Present(VideoSegmentBase(ActiveVideoSegment()), IsMonoDisplay(), Cursor);
  screen_.UpdateStatus(StatusText());
}

void TerminalHost::Tone(uint16_t hz) {
  // Rung with the next drawing: a flood of BEL bytes rings once per frame,
  // not once per byte, and costs the terminal nothing more.
  if (hz != 0 && hz != toneHz_) bellPending_ = true;
  toneHz_ = hz;
}

// The command prefix first, when there is one: its wait for a key must show
// however long the lines' texts are. Then the vt keys' exit key, which the
// main screen's "Esc:Exit" does not name.
std::string TerminalHost::StatusText() const {
  // The line the program holds comes first: the row is cut at the
  // terminal's width, and the line in use is the one the user watches. How
  // its bytes are shown, when the input map changes that, follows it.
  const int first = UartLineHeld(1) && !UartLineHeld(0) ? 1 : 0;
  // Grab mode, while on, with where the capture goes, after them.
  const std::string map = InputMapStatus();
  std::string lines = lines_[first]->Status() + (map.empty() ? "" : "  |  " + map);
  if (CaptureFileShown()) lines += std::string("  |  grab ") + CaptureFileName();
  lines += "  |  " + lines_[1 - first]->Status();
  if (const std::string keys = KeyModeStatus(); !keys.empty()) lines = keys + "  |  " + lines;
  if (const std::string log = SessionLogStatus(); !log.empty()) lines = log + "  |  " + lines;
  const std::string prefix = CommandPrefixStatus(CurrentCommandPrefix());
  return prefix.empty() ? lines : prefix + "  |  " + lines;
}

void TerminalHost::Exit(int code, const char* report) {
  Restore();
  if (report && *report) std::fprintf(stderr, "%s\n", report);
  for (int i = 0; i < 2; ++i) {
    const std::string problem = lines_[i]->Problem();
    if (!problem.empty()) std::fprintf(stderr, "COM%d: %s\n", i + 1, problem.c_str());
  }
  // The lines' destructors remove what they made on the host (a pty's
  // symlink); _exit below would skip them.
  for (auto& line : lines_) line.reset();
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(code);
}

}  // namespace

Host* StartTerminalHost() {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fputs("portlux: standard input and output must be a terminal\n", stderr);
    return nullptr;
  }
  // Lives as long as the process: the crash path and atexit may use it.
  auto* host = new TerminalHost;
  if (!host->Start()) {
    host->Restore();
    delete host;  // the lines' destructors remove what they made (a pty's link)
    return nullptr;
  }
  return host;
}
