// The stream connection's states: Idle (port closed), LookingUp (a helper
// thread resolves the name; a socket path skips it), Connecting (a
// non-blocking connect in progress, over each address in turn), Connected,
// and Waiting (for the retry timer after a failure or a loss).
#include "platform/host/stream_connection.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <linux/sockios.h>

namespace {

// Allowed for each address, not for the whole attempt: ConnectFrom arms the timer afresh each
// time, so three addresses that stay silent take 15 seconds before Fail starts the retry wait.
constexpr uint64_t kConnectTimeoutMicros = 5'000'000;
// Failed lookups are tried again after the retry time, doubled after each
// failure up to this.
constexpr uint64_t kMaxLookupRetryMicros = 32'000'000;

}  // namespace

StreamConnection::StreamConnection(StreamPeer peer, uint64_t retryMicros, NameResolver resolver,
                                   const LineClock& clock)
    : peer_(std::move(peer)), retryMicros_(retryMicros), resolver_(std::move(resolver)), timer_(clock) {}

StreamConnection::~StreamConnection() {
  Close();
  FreeAddresses();
}

// A second Open keeps the lookup or connection already under way. Clearing the failure count makes
// the first lookup retry come after the plain retry time again.
void StreamConnection::Open() {
  if (open_) return;
  open_ = true;
  reason_.clear();
  lookupFailures_ = 0;
  FindAddresses();
}

// reason_ and connections_ outlive the close: the count goes on from its old value when the port
// is opened again.
void StreamConnection::Close() {
  if (!open_) return;
  open_ = false;
  CloseSocket();
  FreeAddresses();
  lookup_.reset();  // a lookup still running is given up
  state_ = State::Idle;
  timer_.Clear();
}

size_t StreamConnection::Receive(uint8_t* buffer, size_t capacity) {
  // A capacity of 0 must not reach recv: its result of 0 would be taken for the other side's
  // close.
  if (state_ != State::Connected || capacity == 0) return 0;
  ssize_t n = recv(fd_, buffer, capacity, MSG_DONTWAIT);
  if (n > 0) return static_cast<size_t>(n);
  if (n == 0)
    Lost("connection closed by the other side");
  else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
    Lost(ErrorText(errno));
  return 0;
}

size_t StreamConnection::Send(const uint8_t* bytes, size_t count) {
  // All bytes count as taken, so a caller that drops what was taken does not keep old bytes for
  // the next connection.
  if (state_ != State::Connected) return count;  // nothing connected
  if (count == 0) return 0;
  // Without MSG_NOSIGNAL, writing to a socket the other side has closed raises SIGPIPE, which by
  // default ends the process.
  ssize_t n = send(fd_, bytes, count, MSG_DONTWAIT | MSG_NOSIGNAL);
  if (n >= 0) return static_cast<size_t>(n);
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return 0;
  Lost(ErrorText(errno));
  return count;
}

// A result of 0 can also mean that nothing is connected or that the query failed.
size_t StreamConnection::OutputQueued() const {
  int queued = 0;
  if (state_ != State::Connected || ioctl(fd_, SIOCOUTQ, &queued) != 0 || queued < 0) return 0;
  return static_cast<size_t>(queued);
}

// Idle and Waiting add no fd, so a poll during the retry wait has to be bounded by
// NextTimerMicros.
void StreamConnection::AddPollFds(std::vector<pollfd>& fds, short connectedEvents) const {
  if (state_ == State::LookingUp)
    fds.push_back({lookup_->Fd(), POLLIN, 0});
  else if (state_ == State::Connecting)
    fds.push_back({fd_, POLLOUT, 0});
  else if (state_ == State::Connected)
    fds.push_back({fd_, connectedEvents, 0});
}

// Takes one step from the current state without blocking. It may be called at any time: each step
// first checks whether its lookup, connect or timer is ready.
void StreamConnection::Service() {
  switch (state_) {
    case State::Idle: return;
    case State::LookingUp: return FinishLookup();
    case State::Waiting:
      if (!timer_.Due()) return;
      timer_.Clear();
      // After a failed or lost connection the list is still held, and the attempt starts at its
      // first address. It is null after a failed lookup or a socket path that was too long, and
      // then the address step runs again.
      if (addresses_)
        ConnectFrom(addresses_);
      else
        FindAddresses();
      return;
    case State::Connecting: return FinishConnect();
    case State::Connected: return CheckConnection();
  }
}

// UINT64_MAX means no deadline: a lookup and a standing connection are not timed here.
uint64_t StreamConnection::NextTimerMicros() const {
  return state_ == State::Waiting || state_ == State::Connecting ? timer_.MicrosLeft() : UINT64_MAX;
}

std::string StreamConnection::StateText() const {
  switch (state_) {
    case State::Idle: return "closed";
    case State::LookingUp:
      // A repeated lookup leaves the last failure in reason_, so the text goes on saying why
      // instead of changing at each retry.
      if (reason_.empty()) return "looking up " + EscapedForTerminal(peer_.host);
      return "not connected: " + reason_;
    case State::Connecting:
      if (reason_.empty()) return "connecting";
      [[fallthrough]];
    case State::Waiting: return "not connected: " + reason_;
    case State::Connected: break;
  }
  return "";
}

// Closes the descriptor and nothing else: open_, state_ and the address list stay as they were, so
// this does not replace Close.
void StreamConnection::EmergencyClose() noexcept {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

void StreamConnection::FindAddresses() {
  if (peer_.socketPath.empty()) return StartLookup();
  // One address, made here as a lookup would give it.
  auto* address = new sockaddr_un{};
  address->sun_family = AF_UNIX;
  // The path needs room for its closing NUL: with Linux's 108-byte sun_path, 107 characters fit
  // and 108 are refused.
  if (peer_.socketPath.size() >= sizeof address->sun_path) {
    delete address;
    return Fail(ErrorText(ENAMETOOLONG));
  }
  std::memcpy(address->sun_path, peer_.socketPath.c_str(), peer_.socketPath.size() + 1);
  auto* entry = new addrinfo{};
  entry->ai_family = AF_UNIX;
  entry->ai_socktype = SOCK_STREAM;
  entry->ai_addr = reinterpret_cast<sockaddr*>(address);
  entry->ai_addrlen = sizeof *address;
  // Nothing is overwritten here: FindAddresses runs only while addresses_ is null, after Close
  // freed the list or before one was made.
  addresses_ = entry;
  addressesLookedUp_ = false;
  ConnectFrom(addresses_);
}

void StreamConnection::StartLookup() {
  std::string why;
  lookup_ = NameLookup::Start(resolver_, peer_.host, std::to_string(peer_.port), why);
  if (lookup_)
    state_ = State::LookingUp;
  else
    LookupFailed(why);
}

// The poll found the lookup's fd readable, or Service was called anyway.
void StreamConnection::FinishLookup() {
  // Service can be called for another reason while the helper thread is still working; the lookup
  // then simply goes on.
  if (!lookup_->Done()) return;
  std::string why;
  addresses_ = lookup_->Take(why);
  addressesLookedUp_ = true;
  lookup_.reset();
  if (addresses_)
    ConnectFrom(addresses_);
  else
    LookupFailed(why);
}

void StreamConnection::LookupFailed(const std::string& why) {
  // With a retry time of 2 s the waits are 2, 4, 8, 16, 32 and then 32 s again. The limit of 16
  // keeps the shift within the 64-bit type, and a retry time above 32 s is used unchanged.
  const unsigned doublings = std::min(lookupFailures_++, 16u);
  Fail(why, std::min(retryMicros_ << doublings, std::max(retryMicros_, kMaxLookupRetryMicros)));
}

void StreamConnection::FreeAddresses() {
  // The two kinds of list need different release: a looked-up one goes to freeaddrinfo, while the
  // one from FindAddresses was made with new, its address as a sockaddr_un, and is deleted as
  // such.
  if (addresses_ && addressesLookedUp_) {
    freeaddrinfo(addresses_);
  } else if (addresses_) {
    delete reinterpret_cast<sockaddr_un*>(addresses_->ai_addr);
    delete addresses_;
  }
  addresses_ = nullptr;
}

// Tries the addresses from `a` on until one connects or is in progress.
void StreamConnection::ConnectFrom(addrinfo* a) {
  for (; a; a = a->ai_next) {
    // Drops the socket of the address before, which may still be connecting after a timeout.
    CloseSocket();
    fd_ = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd_ < 0) {
      reason_ = ErrorText(errno);
      continue;
    }
    // Set before connect, because MadeConnection reads the address family from it and
    // FinishConnect goes on from the entry after it.
    trying_ = a;
    if (connect(fd_, a->ai_addr, a->ai_addrlen) == 0) return MadeConnection();
    if (errno == EINPROGRESS) {
      state_ = State::Connecting;
      timer_.Arm(kConnectTimeoutMicros);
      return;
    }
    reason_ = ErrorText(errno);
  }
  // Reached when the list runs out, also straight away when FinishConnect passes the null after
  // the last address. reason_ then holds the last address's error.
  CloseSocket();
  Fail(reason_);
}

void StreamConnection::FinishConnect() {
  pollfd p{fd_, POLLOUT, 0};
  bool ready = poll(&p, 1, 0) > 0;
  // Readiness goes before the timer, so a connect that ends just at the deadline still counts.
  if (!ready && !timer_.Due()) return;
  int err = ready ? 0 : ETIMEDOUT;
  socklen_t len = sizeof err;
  // A writable socket only says that the connect has ended; SO_ERROR says whether it succeeded.
  if (ready && getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
  if (err == 0) return MadeConnection();
  reason_ = ErrorText(err);
  ConnectFrom(trying_->ai_next);
}

void StreamConnection::MadeConnection() {
  int one = 1;
  // Turns off the delay TCP puts on small writes, so single typed bytes go out at once. A
  // Unix-domain socket has no such option.
  if (trying_->ai_family != AF_UNIX) setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  state_ = State::Connected;
  ++connections_;
  timer_.Clear();
  reason_.clear();
}

void StreamConnection::CheckConnection() {
  // Only POLLRDHUP has to be asked for; poll reports POLLERR and POLLHUP unasked.
  pollfd p{fd_, POLLRDHUP, 0};
  if (poll(&p, 1, 0) <= 0) return;
  if (p.revents & POLLERR) {
    int err = 0;
    socklen_t len = sizeof err;
    getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &len);
    // EIO stands in when the socket has no error stored, as error 0 would read as success.
    return Lost(ErrorText(err ? err : EIO));
  }
  // The other side closed: what it sent before is still read first.
  int unread = 0;
  // With bytes still unread the state stays Connected; Receive takes them and then meets the end
  // of the stream itself.
  if ((p.revents & (POLLHUP | POLLRDHUP)) && ioctl(fd_, FIONREAD, &unread) == 0 && unread == 0)
    Lost("connection closed by the other side");
}

// The address list is kept, so the retry needs no new lookup.
void StreamConnection::Lost(const std::string& why) {
  CloseSocket();
  Fail(why);
}

void StreamConnection::Fail(const std::string& why, uint64_t retryMicros) {
  reason_ = why;
  state_ = State::Waiting;
  timer_.Arm(retryMicros);
}

void StreamConnection::CloseSocket() {
  if (fd_ >= 0) close(fd_);
  // The -1 keeps a second call from closing a descriptor number that has since been given to
  // something else.
  fd_ = -1;
}
