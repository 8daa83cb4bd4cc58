// A loopback plug: what is sent comes back. The bytes go through a pipe so
// that the event loop waits on them like on any other line. The plug ties
// RTS to CTS and DTR to DSR and DCD, as loopback plugs are wired.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/host/line_backends.h"
#include "platform/host/line_texts.h"

namespace {

// Write puts bytes into a non-blocking pipe and Read takes them out again, so the kernel's pipe
// buffer is the only queue between them. Acquire opens the gate for both, for polling and for the
// modem inputs; Release shuts it and empties the pipe. The pipe itself lives from constructor to
// destructor; if it cannot be made, the line carries nothing and problem_ says why.
class LoopbackLine : public LineBackend {
 public:
  explicit LoopbackLine(const LineMapping& m) : name_(PortName(m.index)) {
    if (pipe2(pipe_, O_NONBLOCK | O_CLOEXEC) != 0) {
      problem_ = "loopback: cannot make a pipe: " + ErrorText(errno);
      pipe_[0] = pipe_[1] = -1;
    }
  }
  ~LoopbackLine() override {
    for (int fd : pipe_)
      if (fd >= 0) close(fd);
  }

  void Acquire() override { acquired_ = true; }
  void Release() override {
    acquired_ = false;
    // Bytes sent but not yet read are dropped here, so that the next Acquire does not find them.
    Drain();
  }
  void ApplySettings(const LineSettings& s) override { settings_ = s; }
  void SetModemOutputs(const ModemOutputs& m) override { outputs_ = m; }
  ModemInputs ModemStatus() const override {
    ModemInputs in;
    if (!acquired_) return in;
    in.cts = outputs_.rts;
    in.dsr = outputs_.dtr;
    in.dcd = outputs_.dtr;
    return in;
  }
  size_t Read(uint8_t* buffer, size_t capacity) override {
    if (!acquired_ || pipe_[0] < 0 || capacity == 0) return 0;
    ssize_t n = read(pipe_[0], buffer, capacity);
    return n > 0 ? static_cast<size_t>(n) : 0;
  }
  size_t Write(const uint8_t* bytes, size_t count) override {
    if (!acquired_ || pipe_[1] < 0) return count;  // nothing plugged in
    if (count == 0) return 0;
    ssize_t n = write(pipe_[1], bytes, count);
    // A full pipe makes write fail with EAGAIN; 0 then tells the caller that nothing was taken,
    // and a partial write gives the smaller count.
    return n > 0 ? static_cast<size_t>(n) : 0;
  }
  size_t OutputQueued() override { return 0; }
  bool TimedByHardware() const override { return false; }
  void AddPollFds(std::vector<pollfd>& fds, bool wantInput, bool wantOutput) override {
    if (!acquired_ || pipe_[0] < 0) return;
    if (wantInput) fds.push_back({pipe_[0], POLLIN, 0});
    if (wantOutput) fds.push_back({pipe_[1], POLLOUT, 0});
  }
  void Service() override {}
  std::string Status() const override {
    if (!problem_.empty()) return name_ + " loopback not working: " + problem_;
    if (!acquired_) return name_ + " loopback closed";
    return name_ + " loopback " + FormatLineState(settings_.baud, settings_, outputs_);
  }
  std::string Problem() const override { return problem_; }

 private:
  void Drain() {
    uint8_t scrap[4096];
    // Ends when the empty pipe makes read return -1: this object holds the write end too, so
    // without O_NONBLOCK the last read would wait forever.
    while (pipe_[0] >= 0 && read(pipe_[0], scrap, sizeof scrap) > 0) {
    }
  }

  std::string name_;
  std::string problem_;
  int pipe_[2] = {-1, -1};
  bool acquired_ = false;
  LineSettings settings_;
  ModemOutputs outputs_;
};

}  // namespace

std::unique_ptr<LineBackend> CreateLoopbackLine(const LineMapping& mapping) {
  return std::make_unique<LoopbackLine>(mapping);
}
