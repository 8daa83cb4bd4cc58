// A stream connection to a serial server as the line backends need it:
// made while the program has the port open, tried again on a slow timer
// when it fails or is lost, and all of it non-blocking. Its first step finds
// the peer's addresses: for a host and port, a name lookup on a helper
// thread (name_lookup.h) once each time the port opens, and again only when
// that failed, at growing intervals; for a local socket's path, nothing to
// look up. A connection that is lost is made again to the same addresses.
// The raw tcp: line and the rfc2217: line carry their bytes over one of
// these.
#pragma once
#include <netdb.h>
#include <poll.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/line_texts.h"
#include "platform/host/name_lookup.h"

// Where a connection goes: a host and port (TCP), or a Unix-domain
// socket's path.
struct StreamPeer {
  std::string host;
  uint16_t port = 0;
  std::string socketPath;  // set: the socket, and host and port unused
};

class StreamConnection {
 public:
  StreamConnection(StreamPeer peer, uint64_t retryMicros, NameResolver resolver,
                   const LineClock& clock);
  ~StreamConnection();
  StreamConnection(const StreamConnection&) = delete;
  StreamConnection& operator=(const StreamConnection&) = delete;

  // The port opened: find the addresses and connect. Closed: all given up.
  void Open();
  void Close();

  bool Connected() const { return state_ == State::Connected; }
  // Counts the connections made: a line that sees it change starts afresh.
  uint64_t Connections() const { return connections_; }

  // Non-blocking. Receive returns 0 when nothing is there; Send returns how
  // many bytes the socket took, and all of them when the connection was
  // lost on the way (they go nowhere). A closed or failed connection is
  // noticed here too and tried again later.
  size_t Receive(uint8_t* buffer, size_t capacity);
  size_t Send(const uint8_t* bytes, size_t count);
  // Bytes sent but not yet acknowledged by the other side.
  size_t OutputQueued() const;

  // The lookup's or the connect's fd while those run; the socket with
  // `connectedEvents` once connected (it is always there, for POLLHUP).
  void AddPollFds(std::vector<pollfd>& fds, short connectedEvents) const;
  void Service();
  uint64_t NextTimerMicros() const;

  // "closed", "looking up HOST", "connecting", "not connected: why"; empty
  // once connected.
  std::string StateText() const;
  // Why the connection failed or was lost; empty when all is well.
  const std::string& Reason() const { return reason_; }
  // The connection ends here from a side that found it unusable.
  void Lost(const std::string& why);

  void EmergencyClose() noexcept;

 private:
  enum class State { Idle, LookingUp, Waiting, Connecting, Connected };

  // The address step: the lookup started, or the socket's address made.
  void FindAddresses();
  void StartLookup();
  void FinishLookup();
  void LookupFailed(const std::string& why);
  void FreeAddresses();
  void ConnectFrom(addrinfo* a);
  void FinishConnect();
  void MadeConnection();
  void CheckConnection();
  void Fail(const std::string& why) { Fail(why, retryMicros_); }
  void Fail(const std::string& why, uint64_t retryMicros);
  void CloseSocket();

  StreamPeer peer_;
  uint64_t retryMicros_;
  NameResolver resolver_;

  bool open_ = false;
  State state_ = State::Idle;
  int fd_ = -1;
  uint64_t connections_ = 0;
  std::unique_ptr<NameLookup> lookup_;  // while LookingUp
  unsigned lookupFailures_ = 0;         // in a row, since the port opened
  addrinfo* addresses_ = nullptr;
  bool addressesLookedUp_ = false;  // from getaddrinfo (freeaddrinfo), or made here
  addrinfo* trying_ = nullptr;
  RetryTimer timer_;
  std::string reason_;
};
