// Name lookups that never block the program. getaddrinfo may wait many
// seconds for a DNS server that does not answer, so each lookup runs on a
// helper thread of its own that only resolves and hands the result back:
// it sets the result, then makes an eventfd readable, which the event loop
// polls with the line's other fds. Nothing else is shared with the thread.
// A lookup given up before it ends (the port was closed) finishes on its
// own and frees what it found.
#pragma once
#include <netdb.h>
#include <netinet/in.h>

#include <functional>
#include <memory>
#include <string>

// getaddrinfo's shape, so that tests can put a resolver of their own in its
// place. Called on the helper thread.
using NameResolver =
    std::function<int(const char* host, const char* service, const addrinfo* hints, addrinfo** result)>;

// getaddrinfo, asking `nameserver` alone when one is given (a test-only
// setting: a local socket that swallows the queries).
NameResolver SystemNameResolver(const std::string& nameserver = "");

// "IPv4:PORT" as PORTLUX_TEST_NAMESERVER takes it; false when it is not.
bool ParseNameserver(const std::string& text, sockaddr_in& address);

class NameLookup {
 public:
  // Starts resolving `host` and `service` (a port number) for a TCP
  // connection; nullptr with `error` set when no thread could be started.
  static std::unique_ptr<NameLookup> Start(const NameResolver& resolver, const std::string& host,
                                           const std::string& service, std::string& error);
  ~NameLookup();
  NameLookup(const NameLookup&) = delete;
  NameLookup& operator=(const NameLookup&) = delete;

  // Readable once the lookup has ended; never read here, only polled.
  int Fd() const;
  bool Done() const;
  // Once Done(): the addresses, for the caller to freeaddrinfo, or nullptr
  // with `why` saying what failed.
  addrinfo* Take(std::string& why);

  struct Shared;

 private:
  explicit NameLookup(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
  std::shared_ptr<Shared> shared_;
};
