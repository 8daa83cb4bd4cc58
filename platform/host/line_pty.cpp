// A new pseudo-terminal for another program on this machine to use as its
// serial port. It is made once and kept for the program's life, so its path
// stays the same while the port is closed and opened again. This side holds
// a descriptor of the slave as well: then reading the master never fails
// with EIO or hangs up while nobody else has the slave open, the poll stays
// quiet, and the raw mode set here survives the far side's closes.
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/host/line_backends.h"
#include "platform/host/tty_termios.h"

namespace {

class PtyLine : public LineBackend {
 public:
  explicit PtyLine(const LineMapping& m) : name_(PortName(m.index)), link_(m.path) {
    if (!Create()) {
      CloseAll();
      return;
    }
    if (!link_.empty()) MakeLink();
  }
  ~PtyLine() override {
    RemoveLink();
    CloseAll();
  }

  void Acquire() override {
    if (acquired_ || master_ < 0) return;
    acquired_ = true;
    tcflush(master_, TCIFLUSH);  // what came while the port was closed is lost
  }
  void Release() override { acquired_ = false; }
  void ApplySettings(const LineSettings& s) override { settings_ = s; }
  void SetModemOutputs(const ModemOutputs& m) override { outputs_ = m; }
  ModemInputs ModemStatus() const override { return {}; }  // a pty has no modem lines

  size_t Read(uint8_t* buffer, size_t capacity) override {
    if (!acquired_ || capacity == 0) return 0;
    ssize_t n = read(master_, buffer, capacity);
    return n > 0 ? static_cast<size_t>(n) : 0;
  }
  size_t Write(const uint8_t* bytes, size_t count) override {
    if (!acquired_) return count;  // the port is closed: the bytes go nowhere
    if (count == 0) return 0;
    ssize_t n = write(master_, bytes, count);
    if (n >= 0) return static_cast<size_t>(n);
    return errno == EAGAIN || errno == EINTR ? 0 : count;
  }
  size_t OutputQueued() override { return 0; }
  bool TimedByHardware() const override { return false; }

  void AddPollFds(std::vector<pollfd>& fds, bool wantInput, bool wantOutput) override {
    if (!acquired_) return;
    short events = static_cast<short>((wantInput ? POLLIN : 0) | (wantOutput ? POLLOUT : 0));
    if (events != 0) fds.push_back({master_, events, 0});
  }
  void Service() override {}

  std::string Status() const override {
    if (master_ < 0) return name_ + " pty not working: " + problem_;
    std::string s = name_ + " pty " + slavePath_;
    if (linkMade_) s += " (" + link_ + ")";
    if (!acquired_) return s + " closed";
    return s + " " + FormatLineState(settings_.baud, settings_, outputs_) + DroppedText();
  }
  std::string Problem() const override { return problem_; }

  void EmergencyRelease() noexcept override { RemoveLink(); }

  // Signal-safe: readlink, compare, unlink.
  void RemoveLink() noexcept {
    if (!linkMade_) return;
    linkMade_ = false;
    char target[4096];
    ssize_t n = readlink(link_.c_str(), target, sizeof target);
    // Only our own link: someone may have put another in its place.
    if (n == static_cast<ssize_t>(slavePath_.size()) &&
        std::memcmp(target, slavePath_.data(), slavePath_.size()) == 0)
      unlink(link_.c_str());
  }

 private:
  bool Create() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    char path[128];
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0 ||
        ptsname_r(master_, path, sizeof path) != 0) {
      problem_ = "pty: cannot make a pseudo-terminal: " + ErrorText(errno);
      return false;
    }
    slavePath_ = path;
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    slave_ = open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    termios t{};
    if (slave_ < 0 || tcgetattr(slave_, &t) != 0) {
      problem_ = "pty: cannot open " + slavePath_ + ": " + ErrorText(errno);
      return false;
    }
    t = RawLineTermios(t, LineSettings{});
    cfsetispeed(&t, B115200);
    cfsetospeed(&t, B115200);
    tcsetattr(slave_, TCSANOW, &t);
    return true;
  }

  void CloseAll() {
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
    slave_ = master_ = -1;
  }

  // The link is made beside its place and renamed over it, so that an old
  // link is replaced in one step. Anything but a symlink is left alone.
  void MakeLink() {
    struct stat st {};
    if (lstat(link_.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
      problem_ = link_ + " exists and is not a symbolic link: not replaced by a link to " +
                 slavePath_;
      return;
    }
    std::string temporary = link_ + ".portlux-" + std::to_string(getpid());
    unlink(temporary.c_str());
    if (symlink(slavePath_.c_str(), temporary.c_str()) != 0) {
      problem_ = "cannot make the link " + link_ + ": " + ErrorText(errno);
      return;
    }
    if (rename(temporary.c_str(), link_.c_str()) != 0) {
      problem_ = "cannot make the link " + link_ + ": " + ErrorText(errno);
      unlink(temporary.c_str());
      return;
    }
    linkMade_ = true;
  }

  std::string name_;
  std::string link_;
  std::string slavePath_;
  std::string problem_;
  int master_ = -1;
  int slave_ = -1;
  bool linkMade_ = false;
  bool acquired_ = false;
  LineSettings settings_;
  ModemOutputs outputs_;
};

}  // namespace

std::unique_ptr<LineBackend> CreatePtyLine(const LineMapping& mapping) {
  return std::make_unique<PtyLine>(mapping);
}
