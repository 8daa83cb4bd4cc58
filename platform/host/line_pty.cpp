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
#include <utility>

#include "platform/host/line_backends.h"
#include "platform/host/line_texts.h"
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
    std::string s = name_ + " pty " + slavePath_ + LinkText();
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
    // The far side's reads wait for a byte, as on a raw serial tty: a
    // program that reads without setting the line up (cat LINK) would
    // otherwise see an end of file whenever nothing is waiting. This side
    // never reads the slave.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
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

  // The link is made where nothing is, or over a dangling link (a program
  // that made it went away without removing it). A link that leads
  // somewhere belongs to another program (another instance on the same
  // pty:LINK) and a file is no link: both are left alone. symlink() never
  // replaces, so a link another program makes meanwhile is kept too.
  void MakeLink() {
    const std::string link = EscapedForTerminal(link_);
    for (int attempt = 0; attempt < 2; ++attempt) {
      if (symlink(slavePath_.c_str(), link_.c_str()) == 0) {
        linkMade_ = true;
        return;
      }
      if (errno != EEXIST) {
        const std::string why = ErrorText(errno);
        LinkFailed("cannot make the link " + link + ": " + why, why);
        return;
      }
      struct stat st {};
      if (lstat(link_.c_str(), &st) != 0) continue;  // removed meanwhile
      if (!S_ISLNK(st.st_mode)) {
        LinkFailed(link + " exists and is not a symbolic link: not replaced by a link to " +
                       slavePath_,
                   "not a symbolic link");
        return;
      }
      if (stat(link_.c_str(), &st) == 0 || errno != ENOENT) break;
      unlink(link_.c_str());
    }
    LinkFailed(link + " is taken: it leads to " + EscapedForTerminal(LinkTarget()) +
                   "; not replaced by a link to " + slavePath_,
               "taken");
  }

  void LinkFailed(std::string problem, const std::string& why) {
    problem_ = std::move(problem);
    linkProblem_ = why;
  }

  std::string LinkTarget() const {
    char target[4096];
    ssize_t n = readlink(link_.c_str(), target, sizeof target);
    return n > 0 ? std::string(target, static_cast<size_t>(n)) : "";
  }

  // The link as the status row shows it: " (LINK)", or why there is none.
  std::string LinkText() const {
    if (linkMade_) return " (" + EscapedForTerminal(link_) + ")";
    if (!linkProblem_.empty()) return " (link " + EscapedForTerminal(link_) + ": " + linkProblem_ + ")";
    return "";
  }

  std::string name_;
  std::string link_;
  std::string slavePath_;
  std::string problem_;
  std::string linkProblem_;  // short, for the status row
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
