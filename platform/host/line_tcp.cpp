// A raw TCP connection, for a remote serial server (ser2net in raw mode and
// the like). Connected while the program has the port open; a connection
// that fails or is lost is tried again on a slow timer, and meanwhile the
// line has nothing connected. Everything is non-blocking. The name is looked
// up on a helper thread (name_lookup.h) once each time the port opens, and
// again only when that failed, at growing intervals; a connection that is
// lost is made again to the same addresses.
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include <linux/sockios.h>

#include "platform/host/host_settings.h"
#include "platform/host/line_backends.h"
#include "platform/host/name_lookup.h"

namespace {

constexpr uint64_t kConnectTimeoutMicros = 5'000'000;
// Failed lookups are tried again after the retry time, doubled after each
// failure up to this.
constexpr uint64_t kMaxLookupRetryMicros = 32'000'000;

class TcpLine : public LineBackend {
 public:
  TcpLine(const LineMapping& m, uint64_t retryMicros, NameResolver resolver)
      : name_(PortName(m.index)), text_(m.text), host_(m.host), port_(m.port),
        fixedSpeed_(m.fixedSpeed), retryMicros_(retryMicros), resolver_(std::move(resolver)) {}
  ~TcpLine() override {
    Release();
    FreeAddresses();
  }

  void Acquire() override {
    if (acquired_) return;
    acquired_ = true;
    reason_.clear();
    lookupFailures_ = 0;
    StartLookup();
  }

  void Release() override {
    if (!acquired_) return;
    acquired_ = false;
    CloseSocket();
    FreeAddresses();
    lookup_.reset();  // a lookup still running is given up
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
    if (state_ == State::LookingUp) {
      fds.push_back({lookup_->Fd(), POLLIN, 0});
    } else if (state_ == State::Connecting) {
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
      case State::LookingUp: return FinishLookup();
      case State::Waiting:
        if (!timer_.Due()) return;
        timer_.Clear();
        if (addresses_)
          ConnectFrom(addresses_);
        else
          StartLookup();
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
      case State::LookingUp:
        if (reason_.empty()) return s + " looking up " + host_;
        return s + " not connected: " + reason_;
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
  enum class State { Idle, LookingUp, Waiting, Connecting, Connected };

  void StartLookup() {
    std::string why;
    lookup_ = NameLookup::Start(resolver_, host_, std::to_string(port_), why);
    if (lookup_)
      state_ = State::LookingUp;
    else
      LookupFailed(why);
  }

  // The poll found the lookup's fd readable, or Service was called anyway.
  void FinishLookup() {
    if (!lookup_->Done()) return;
    std::string why;
    addresses_ = lookup_->Take(why);
    lookup_.reset();
    if (addresses_)
      ConnectFrom(addresses_);
    else
      LookupFailed(why);
  }

  void LookupFailed(const std::string& why) {
    const unsigned doublings = std::min(lookupFailures_++, 16u);
    Fail(why, std::min(retryMicros_ << doublings, std::max(retryMicros_, kMaxLookupRetryMicros)));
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

  void Fail(const std::string& why) { Fail(why, retryMicros_); }
  void Fail(const std::string& why, uint64_t retryMicros) {
    reason_ = why;
    state_ = State::Waiting;
    timer_.Arm(retryMicros);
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
  NameResolver resolver_;

  bool acquired_ = false;
  State state_ = State::Idle;
  int fd_ = -1;
  std::unique_ptr<NameLookup> lookup_;  // while LookingUp
  unsigned lookupFailures_ = 0;         // in a row, since the port opened
  addrinfo* addresses_ = nullptr;
  addrinfo* trying_ = nullptr;
  RetryTimer timer_;
  std::string reason_;
  LineSettings settings_;
  ModemOutputs outputs_;
};

}  // namespace

std::unique_ptr<LineBackend> CreateTcpLine(const LineMapping& mapping, uint64_t retryMicros,
                                           NameResolver resolver) {
  if (!resolver) resolver = SystemNameResolver(CurrentHostSettings().testNameserver);
  return std::make_unique<TcpLine>(mapping, retryMicros, std::move(resolver));
}
