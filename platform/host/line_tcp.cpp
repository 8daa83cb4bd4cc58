// A raw TCP connection, for a remote serial server (ser2net in raw mode and
// the like). Connected while the program has the port open; a connection
// that fails or is lost is tried again on a slow timer, and meanwhile the
// line has nothing connected. Everything is non-blocking except the name
// lookup, which happens once each time the port opens (and again only when
// it failed), and a connection that is lost is made again to the same
// addresses.
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include <linux/sockios.h>

#include "platform/host/line_backends.h"

namespace {

constexpr uint64_t kConnectTimeoutMicros = 5'000'000;

class TcpLine : public LineBackend {
 public:
  TcpLine(const LineMapping& m, uint64_t retryMicros)
      : name_(PortName(m.index)), text_(m.text), host_(m.host), port_(m.port),
        fixedSpeed_(m.fixedSpeed), retryMicros_(retryMicros) {}
  ~TcpLine() override {
    Release();
    FreeAddresses();
  }

  void Acquire() override {
    if (acquired_) return;
    acquired_ = true;
    reason_.clear();
    if (!addresses_) Resolve();
    if (addresses_) ConnectFrom(addresses_);
  }

  void Release() override {
    if (!acquired_) return;
    acquired_ = false;
    CloseSocket();
    FreeAddresses();
    state_ = State::Idle;
    timer_.Clear();
  }

  void ApplySettings(const LineSettings& s) override { settings_ = s; }
  void SetModemOutputs(const ModemOutputs& m) override { outputs_ = m; }
  ModemInputs ModemStatus() const override { return {}; }

  size_t Read(uint8_t* buffer, size_t capacity) override {
    if (state_ != State::Connected || capacity == 0) return 0;
    ssize_t n = recv(fd_, buffer, capacity, MSG_DONTWAIT);
    if (n > 0) return static_cast<size_t>(n);
    if (n == 0) Lost("connection closed by the other side");
    else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) Lost(ErrorText(errno));
    return 0;
  }

  size_t Write(const uint8_t* bytes, size_t count) override {
    if (state_ != State::Connected) return count;  // nothing connected
    if (count == 0) return 0;
    ssize_t n = send(fd_, bytes, count, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n >= 0) return static_cast<size_t>(n);
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return 0;
    Lost(ErrorText(errno));
    return count;
  }

  size_t OutputQueued() override {
    int queued = 0;
    if (state_ != State::Connected || ioctl(fd_, SIOCOUTQ, &queued) != 0 || queued < 0) return 0;
    return static_cast<size_t>(queued);
  }

  bool TimedByHardware() const override { return false; }

  void AddPollFds(std::vector<pollfd>& fds, bool wantInput, bool wantOutput) override {
    if (state_ == State::Connecting) {
      fds.push_back({fd_, POLLOUT, 0});
    } else if (state_ == State::Connected) {
      // Always in, for POLLHUP: a closed connection wakes the loop.
      short events = static_cast<short>((wantInput ? POLLIN : 0) | (wantOutput ? POLLOUT : 0));
      fds.push_back({fd_, events, 0});
    }
  }

  void Service() override {
    switch (state_) {
      case State::Idle: return;
      case State::Waiting:
        if (!timer_.Due()) return;
        timer_.Clear();
        if (!addresses_) Resolve();
        if (addresses_) ConnectFrom(addresses_);
        return;
      case State::Connecting: return FinishConnect();
      case State::Connected: return CheckConnection();
    }
  }

  uint64_t NextTimerMicros() const override {
    return state_ == State::Waiting || state_ == State::Connecting ? timer_.MicrosLeft()
                                                                   : UINT64_MAX;
  }

  std::string Status() const override {
    std::string s = name_ + " " + text_;
    switch (state_) {
      case State::Idle: return s + " closed";
      case State::Connecting:
        if (reason_.empty()) return s + " connecting";
        [[fallthrough]];
      case State::Waiting: return s + " not connected: " + reason_;
      case State::Connected: break;
    }
    uint32_t speed = fixedSpeed_ ? fixedSpeed_ : settings_.baud;
    return s + " " + FormatLineState(speed, settings_, outputs_) + " connected" + DroppedText();
  }

  std::string Problem() const override { return reason_.empty() ? "" : text_ + ": " + reason_; }

  void EmergencyRelease() noexcept override {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  enum class State { Idle, Waiting, Connecting, Connected };

  void Resolve() {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    std::string port = std::to_string(port_);
    int err = getaddrinfo(host_.c_str(), port.c_str(), &hints, &addresses_);
    if (err != 0) {
      addresses_ = nullptr;
      Fail(err == EAI_SYSTEM ? ErrorText(errno) : gai_strerror(err));
    }
  }

  void FreeAddresses() {
    if (addresses_) freeaddrinfo(addresses_);
    addresses_ = nullptr;
  }

  // Tries the addresses from `a` on until one connects or is in progress.
  void ConnectFrom(addrinfo* a) {
    for (; a; a = a->ai_next) {
      CloseSocket();
      fd_ = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
      if (fd_ < 0) {
        reason_ = ErrorText(errno);
        continue;
      }
      trying_ = a;
      if (connect(fd_, a->ai_addr, a->ai_addrlen) == 0) return Connected();
      if (errno == EINPROGRESS) {
        state_ = State::Connecting;
        timer_.Arm(kConnectTimeoutMicros);
        return;
      }
      reason_ = ErrorText(errno);
    }
    CloseSocket();
    Fail(reason_);
  }

  void FinishConnect() {
    pollfd p{fd_, POLLOUT, 0};
    bool ready = poll(&p, 1, 0) > 0;
    if (!ready && !timer_.Due()) return;
    int err = ready ? 0 : ETIMEDOUT;
    socklen_t len = sizeof err;
    if (ready && getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
    if (err == 0) return Connected();
    reason_ = ErrorText(err);
    ConnectFrom(trying_->ai_next);
  }

  void Connected() {
    int one = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    state_ = State::Connected;
    timer_.Clear();
    reason_.clear();
  }

  void CheckConnection() {
    pollfd p{fd_, POLLRDHUP, 0};
    if (poll(&p, 1, 0) <= 0) return;
    if (p.revents & POLLERR) {
      int err = 0;
      socklen_t len = sizeof err;
      getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &len);
      return Lost(ErrorText(err ? err : EIO));
    }
    // The other side closed: what it sent before is still read first.
    int unread = 0;
    if ((p.revents & (POLLHUP | POLLRDHUP)) && ioctl(fd_, FIONREAD, &unread) == 0 && unread == 0)
      Lost("connection closed by the other side");
  }

  void Lost(const std::string& why) {
    CloseSocket();
    Fail(why);
  }

  void Fail(const std::string& why) {
    reason_ = why;
    state_ = State::Waiting;
    timer_.Arm(retryMicros_);
  }

  void CloseSocket() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

  std::string name_;
  std::string text_;
  std::string host_;
  uint16_t port_;
  uint32_t fixedSpeed_;
  uint64_t retryMicros_;

  bool acquired_ = false;
  State state_ = State::Idle;
  int fd_ = -1;
  addrinfo* addresses_ = nullptr;
  addrinfo* trying_ = nullptr;
  RetryTimer timer_;
  std::string reason_;
  LineSettings settings_;
  ModemOutputs outputs_;
};

}  // namespace

std::unique_ptr<LineBackend> CreateTcpLine(const LineMapping& mapping, uint64_t retryMicros) {
  return std::make_unique<TcpLine>(mapping, retryMicros);
}
