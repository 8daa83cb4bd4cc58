// A TCP connection to a serial server as the line backends need it: made
// while the program has the port open, tried again on a slow timer when it
// fails or is lost, and all of it non-blocking. The name is looked up on a
// helper thread (name_lookup.h) once each time the port opens, and again
// only when that failed, at growing intervals; a connection that is lost is
// made again to the same addresses. The raw tcp: line and the rfc2217: line
// carry their bytes over one of these.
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

class TcpConnection {
 public:
  TcpConnection(std::string host, uint16_t port, uint64_t retryMicros, NameResolver resolver,
                const LineClock& clock);
  ~TcpConnection();
  TcpConnection(const TcpConnection&) = delete;
  TcpConnection& operator=(const TcpConnection&) = delete;

  // The port opened: look the name up and connect. Closed: all given up.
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

  std::string host_;
  uint16_t port_;
  uint64_t retryMicros_;
  NameResolver resolver_;

  bool open_ = false;
  State state_ = State::Idle;
  int fd_ = -1;
  uint64_t connections_ = 0;
  std::unique_ptr<NameLookup> lookup_;  // while LookingUp
  unsigned lookupFailures_ = 0;         // in a row, since the port opened
  addrinfo* addresses_ = nullptr;
  addrinfo* trying_ = nullptr;
  RetryTimer timer_;
  std::string reason_;
};
