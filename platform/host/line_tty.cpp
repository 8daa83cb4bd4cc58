// A tty device: taken exclusively (flock and TIOCEXCL) while the program
// has the port open, in raw mode with the program's line format, and given
// back as it was found. A device that cannot be opened or goes away (a USB
// adapter unplugged) is a line with nothing connected until it comes back;
// then it gets the current line format and modem lines again.
//
// Termios follows one path: the settings found at open are kept, the raw
// ones are built from them, applied and read back; Release and the crash
// path put the kept ones back.
//
// A line that comes back must be the line: a device that is never a line
// (/dev/tty, /dev/console, /dev/ptmx) or a tty some session controls is
// not taken (tty_owner.h). A freed pty number goes to the next terminal
// tab, whose shell makes it its controlling terminal a moment after the
// pty appears; so a pty slave younger than `settleMicros` is opened only
// once it is that old, when a new tab's session can be seen.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/host/device_watch.h"
#include "platform/host/line_backends.h"
#include "platform/host/line_texts.h"
#include "platform/host/tty_owner.h"
#include "platform/host/tty_termios.h"

namespace {

// The kernel's "no such ioctl" code, which some drivers let through.
constexpr int kNoIoctlCommand = 515;

bool NoModemLines(int err) { return err == ENOTTY || err == EINVAL || err == kNoIoctlCommand; }

bool DeviceWentAway(int err) { return err == EIO || err == ENXIO || err == ENODEV; }

class TtyLine : public LineBackend {
 public:
  TtyLine(const LineMapping& m, uint64_t retryMicros, uint64_t settleMicros, const LineClock& clock)
      : name_(PortName(m.index)), text_(m.text), path_(m.path), fixedSpeed_(m.fixedSpeed),
        retryMicros_(retryMicros), settleMicros_(settleMicros), clock_(clock), watch_(clock), settle_(clock) {
    struct stat st {};
    pty_ = path_.starts_with("/dev/pts/") ||
           (stat(path_.c_str(), &st) == 0 && S_ISCHR(st.st_mode) && IsPtySlave(st.st_rdev));
  }
  ~TtyLine() override { Release(); }

  void Acquire() override {
    if (acquired_) return;
    acquired_ = true;
    if (TryOpen()) return;
    WatchForDevice();
    // The device may have appeared between the failed open and the watch.
    if (lastError_ == ENOENT && access(path_.c_str(), F_OK) == 0 && TryOpen()) watch_.Stop();
  }

  void Release() override {
    if (!acquired_) return;
    acquired_ = false;
    watch_.Stop();
    settle_.Clear();
    if (fd_ >= 0) CloseDevice();
  }

  void ApplySettings(const LineSettings& s) override {
    settings_ = s;
    if (fd_ >= 0 && !(applied_ && Effective() == appliedSettings_)) ApplyLineSettings();
  }

  void SetModemOutputs(const ModemOutputs& m) override {
    outputs_ = m;
    if (fd_ >= 0) ApplyModemOutputs();
  }

  ModemInputs ModemStatus() const override { return inputs_; }

  size_t Read(uint8_t* buffer, size_t capacity) override {
    if (fd_ < 0 || capacity == 0) return 0;
    ssize_t n = read(fd_, buffer, capacity);
    if (n > 0) return static_cast<size_t>(n);
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) Lost(errno);
    return 0;
  }

  size_t Write(const uint8_t* bytes, size_t count) override {
    if (fd_ < 0) return count;  // nothing connected: the bytes go nowhere
    if (count == 0) return 0;
    ssize_t n = write(fd_, bytes, count);
    if (n >= 0) return static_cast<size_t>(n);
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return 0;
    Lost(errno);
    return count;
  }

  size_t OutputQueued() override {
    int queued = 0;
    if (fd_ < 0 || ioctl(fd_, TIOCOUTQ, &queued) != 0 || queued < 0) return 0;
    return static_cast<size_t>(queued);
  }

  bool TimedByHardware() const override { return !pty_; }
  uint32_t FixedSpeed() const override { return fixedSpeed_; }

  void AddPollFds(std::vector<pollfd>& fds, bool wantInput, bool wantOutput) override {
    if (fd_ >= 0) {
      // Even with no interest the fd stays in: a hang-up (unplugging) wakes the loop.
      short events = static_cast<short>((wantInput ? POLLIN : 0) | (wantOutput ? POLLOUT : 0));
      fds.push_back({fd_, events, 0});
    } else if (acquired_) {
      watch_.AddPollFds(fds);
    }
  }

  void Service() override {
    if (!acquired_) return;
    if (fd_ < 0) {
      bool due = watch_.Due();  // also takes in the events, so the poll stays quiet
      if (settle_.Armed()) {
        if (!settle_.Due()) return;
        settle_.Clear();
        due = true;
      }
      if (due) {
        if (TryOpen(true)) watch_.Stop();
        else WatchForDevice();
      }
      return;
    }
    pollfd p{fd_, 0, 0};
    if (poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) {
      Lost(EIO);
      return;
    }
    ReadModemInputs();
  }

  uint64_t NextTimerMicros() const override {
    if (!acquired_ || fd_ >= 0) return UINT64_MAX;
    return std::min(watch_.NextTimerMicros(), settle_.MicrosLeft());
  }

  std::string Status() const override {
    std::string s = name_ + " " + text_;
    if (!acquired_) return s + " closed";
    if (fd_ < 0) return s + " not connected: " + (inUse_ ? "in use by another program" : reason_);
    s += ' ';
    s += FormatLineState(Effective().baud, settings_, outputs_);
    s += " connected";
    if (!settingsProblem_.empty()) s.append(" (").append(settingsProblem_).append(")");
    return s + DroppedText();
  }

  std::string Problem() const override {
    const std::string path = EscapedForTerminal(path_);
    if (inUse_) return path + " is in use by another program";
    if (!reason_.empty()) return path + ": " + reason_;
    if (!settingsProblem_.empty()) return path + ": " + settingsProblem_;
    return "";
  }

  void EmergencyRelease() noexcept override {
    int fd = fd_;
    if (fd < 0) return;
    fd_ = -1;
    int dtr = TIOCM_DTR;
    ioctl(fd, TIOCMBIC, &dtr);
    if (breakOn_) ioctl(fd, TIOCCBRK);
    tcsetattr(fd, TCSANOW, &original_);
    ioctl(fd, TIOCNXCL);
    close(fd);
  }

 private:
  // The settings as the host line runs them: a fixed speed overrides.
  LineSettings Effective() const {
    LineSettings s = settings_;
    if (fixedSpeed_ != 0) s.baud = fixedSpeed_;
    return s;
  }

  void NotConnected(int err, std::string reason) {
    lastError_ = err;
    inUse_ = err == EBUSY || err == EWOULDBLOCK;
    heldBySession_ = false;
    // A device that went away and whose file is gone at the next try is
    // still the device that went away: the row keeps saying so, whether the
    // file went before the loss was seen or after.
    if (err == ENOENT && wentAway_) reason = "device went away";
    reason_ = inUse_ ? "" : std::move(reason);
    if (err == ENOENT) lostWhileThere_ = false;  // its file will tell when it is back
  }
  void NotConnected(int err) { NotConnected(err, ErrorText(err)); }

  // True (with the reason) when the device `st` is not to be taken; `fd`
  // is it opened, or -1 before the open. A session may end without a file
  // event to tell, so a tty held by one is tried again by the timer.
  bool Refused(const struct stat& st, int fd) {
    if (!S_ISCHR(st.st_mode)) return false;  // tcgetattr will tell
    std::string why = NeverALine(st.st_rdev);
    const bool forGood = !why.empty();
    if (!forGood && fd >= 0) why = HeldBySession(fd, st.st_rdev);
    if (why.empty()) return false;
    NotConnected(EPERM, std::move(why));
    heldBySession_ = !forGood;
    return true;
  }

  // A pty slave that appeared less than settleMicros_ ago: arms the settle
  // timer for the rest of that time and says so.
  bool StillSettling(const struct stat& st) {
    if (settleMicros_ == 0 || !S_ISCHR(st.st_mode) || !IsPtySlave(st.st_rdev)) return false;
    const timespec now = clock_.RealTime();
    int64_t age = (int64_t{now.tv_sec} - st.st_ctim.tv_sec) * 1'000'000 +
                  (int64_t{now.tv_nsec} - st.st_ctim.tv_nsec) / 1000;
    const auto settle = static_cast<int64_t>(settleMicros_);
    // A birth time far in the future means the clock was set back: not new.
    if (age >= settle || age <= -settle) return false;
    settle_.Arm(static_cast<uint64_t>(std::max<int64_t>(settle - age, 1000)));
    NotConnected(0, "a new pseudo-terminal, waiting a moment");
    return true;
  }

  // The device opened and locked when it may be taken; -1 (with the reason)
  // when not. `appeared`: the watch saw it come, so a young pty is given
  // time. Looked at before the open too: opening /dev/ptmx makes a pty.
  int OpenFree(bool appeared) {
    struct stat st {};
    if (stat(path_.c_str(), &st) == 0 && (Refused(st, -1) || (appeared && StillSettling(st))))
      return -1;
    int fd = open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      NotConnected(errno);
      return -1;
    }
    // Asked again of what was opened: the path may have changed meanwhile.
    if (fstat(fd, &st) == 0 && Refused(st, fd)) {
      close(fd);
      return -1;
    }
    // The lock first: TIOCEXCL belongs to the tty, not to this descriptor,
    // and must not be laid on a device that another program holds.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
      close(fd);
      NotConnected(EWOULDBLOCK);
      return -1;
    }
    return fd;
  }

  bool TryOpen(bool appeared = false) {
    int fd = OpenFree(appeared);
    if (fd < 0) return false;
    termios original{};
    if (tcgetattr(fd, &original) != 0) {
      int err = errno;
      close(fd);
      NotConnected(err, err == ENOTTY ? "not a terminal device" : ErrorText(err));
      return false;
    }
    ioctl(fd, TIOCEXCL);
    struct stat st {};
    if (fstat(fd, &st) == 0) pty_ = IsPtySlave(st.st_rdev);
    fd_ = fd;
    original_ = original;
    inUse_ = heldBySession_ = false;
    reason_.clear();
    lastError_ = 0;
    lostWhileThere_ = false;
    wentAway_ = false;
    modemLines_ = true;
    applied_ = false;
    ApplyLineSettings();
    ApplyModemOutputs();
    tcflush(fd_, TCIFLUSH);  // bytes from before the port was opened are not the program's
    ReadModemInputs();
    return true;
  }

  // Watches for the device; a timer as well where no file event will come
  // (in use by another program or session, or lost while its file stayed).
  void WatchForDevice() {
    bool timer = inUse_ || heldBySession_ || lostWhileThere_;
    if (watch_.Active() && timer == watchTimer_) return;
    watchTimer_ = timer;
    watch_.Start(path_, timer, retryMicros_);
  }

  void Lost(int err) {
    CloseDevice();
    inUse_ = false;
    lastError_ = err;
    wentAway_ = DeviceWentAway(err);
    reason_ = wentAway_ ? "device went away" : ErrorText(err);
    lostWhileThere_ = access(path_.c_str(), F_OK) == 0;
    watch_.Stop();
    WatchForDevice();
  }

  void CloseDevice() {
    int dtr = TIOCM_DTR;
    ioctl(fd_, TIOCMBIC, &dtr);  // fails on a device that is gone or has no modem lines
    if (breakOn_) ioctl(fd_, TIOCCBRK);
    breakOn_ = false;
    tcsetattr(fd_, TCSANOW, &original_);
    ioctl(fd_, TIOCNXCL);
    flock(fd_, LOCK_UN);
    close(fd_);
    fd_ = -1;
    inputs_ = {};
    settingsProblem_.clear();
  }

  void ApplyLineSettings() {
    LineSettings e = Effective();
    settingsProblem_ = ApplyRawLine(fd_, original_, e, e.baud, pty_);
    applied_ = true;
    appliedSettings_ = e;
  }

  void ApplyModemOutputs() {
    // The break is the driver's, not a modem line: a device without modem
    // lines may still hold one (a pty takes the request and sends nothing).
    if (outputs_.brk != breakOn_) {
      ioctl(fd_, outputs_.brk ? TIOCSBRK : TIOCCBRK);
      breakOn_ = outputs_.brk;
    }
    if (!modemLines_) return;
    int on = (outputs_.dtr ? TIOCM_DTR : 0) | (outputs_.rts ? TIOCM_RTS : 0);
    int off = (TIOCM_DTR | TIOCM_RTS) & ~on;
    if ((on && ioctl(fd_, TIOCMBIS, &on) != 0 && NoModemLines(errno)) ||
        (off && ioctl(fd_, TIOCMBIC, &off) != 0 && NoModemLines(errno)))
      modemLines_ = false;
  }

  void ReadModemInputs() {
    int bits = 0;
    if (!modemLines_) return;
    if (ioctl(fd_, TIOCMGET, &bits) != 0) {
      if (NoModemLines(errno)) modemLines_ = false;
      return;
    }
    inputs_.cts = bits & TIOCM_CTS;
    inputs_.dsr = bits & TIOCM_DSR;
    inputs_.ri = bits & TIOCM_RI;
    inputs_.dcd = bits & TIOCM_CD;
  }

  std::string name_;
  std::string text_;
  std::string path_;
  uint32_t fixedSpeed_;
  uint64_t retryMicros_;
  uint64_t settleMicros_;
  const LineClock& clock_;

  bool acquired_ = false;
  int fd_ = -1;
  termios original_{};
  bool pty_ = false;

  LineSettings settings_;
  bool applied_ = false;
  LineSettings appliedSettings_;
  std::string settingsProblem_;
  ModemOutputs outputs_;
  bool breakOn_ = false;  // the device holds a break that we set
  ModemInputs inputs_;
  bool modemLines_ = true;

  bool inUse_ = false;
  bool heldBySession_ = false;
  int lastError_ = 0;
  std::string reason_;
  bool lostWhileThere_ = false;
  bool wentAway_ = false;  // lost as a device that went away, not opened since
  DeviceWatch watch_;
  bool watchTimer_ = false;
  RetryTimer settle_;
};

}  // namespace

std::unique_ptr<LineBackend> CreateTtyLine(const LineMapping& mapping, uint64_t retryMicros,
                                           uint64_t settleMicros, const LineClock& clock) {
  return std::make_unique<TtyLine>(mapping, retryMicros, settleMicros, clock);
}
