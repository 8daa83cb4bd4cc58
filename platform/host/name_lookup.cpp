#include "platform/host/name_lookup.h"

#include <arpa/inet.h>
#include <pthread.h>
#include <resolv.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <system_error>
#include <thread>

#include "platform/host/line_texts.h"

// What the line and the helper thread share. The thread writes the result
// fields, then `done`, then the eventfd; the line reads them only once
// `done` is set. Whoever lets go last frees it.
struct NameLookup::Shared {
  NameResolver resolver;
  std::string host;
  std::string service;
  int ready = -1;  // eventfd
  std::atomic<bool> done{false};
  int error = 0;        // the resolver's result
  int systemError = 0;  // errno, for EAI_SYSTEM
  addrinfo* result = nullptr;

  ~Shared() {
    if (result) freeaddrinfo(result);
    if (ready >= 0) close(ready);
  }
};

namespace {

void Resolve(NameLookup::Shared& s) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* result = nullptr;
  errno = 0;
  s.error = s.resolver(s.host.c_str(), s.service.c_str(), &hints, &result);
  s.systemError = errno;
  s.result = s.error == 0 ? result : nullptr;
  s.done.store(true, std::memory_order_release);
  const uint64_t one = 1;
  if (write(s.ready, &one, sizeof one) < 0) {
    // Cannot fail on an eventfd that counts one; the line also tests done.
  }
}

}  // namespace

NameResolver SystemNameResolver(const std::string& nameserver) {
  sockaddr_in server{};
  if (nameserver.empty() || !ParseNameserver(nameserver, server)) return getaddrinfo;
  return [server](const char* host, const char* service, const addrinfo* hints, addrinfo** result) {
    // The resolver state is the thread's own: this server alone.
    res_init();
    _res.nscount = 1;
    _res.nsaddr_list[0] = server;
    return getaddrinfo(host, service, hints, result);
  };
}

bool ParseNameserver(const std::string& text, sockaddr_in& address) {
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon + 1 == text.size() || text.size() - colon > 6) return false;
  unsigned port = 0;
  for (char c : text.substr(colon + 1)) {
    if (c < '0' || c > '9') return false;
    port = port * 10 + static_cast<unsigned>(c - '0');
  }
  if (port == 0 || port > 65535) return false;
  address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  return inet_pton(AF_INET, text.substr(0, colon).c_str(), &address.sin_addr) == 1;
}

std::unique_ptr<NameLookup> NameLookup::Start(const NameResolver& resolver, const std::string& host,
                                              const std::string& service, std::string& error) {
  auto shared = std::make_shared<Shared>();
  shared->resolver = resolver;
  shared->host = host;
  shared->service = service;
  shared->ready = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (shared->ready < 0) {
    error = "cannot look up the name: " + ErrorText(errno);
    return nullptr;
  }
  // The thread starts with every signal blocked: they are for the
  // program's own thread, whose waits they must end.
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &old);
  bool started = true;
  try {
    std::thread([shared] { Resolve(*shared); }).detach();
  } catch (const std::system_error& e) {
    error = "cannot look up the name: " + e.code().message();
    started = false;
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  if (!started) return nullptr;
  return std::unique_ptr<NameLookup>(new NameLookup(std::move(shared)));
}

NameLookup::~NameLookup() = default;

int NameLookup::Fd() const { return shared_->ready; }

bool NameLookup::Done() const { return shared_->done.load(std::memory_order_acquire); }

addrinfo* NameLookup::Take(std::string& why) {
  if (!Done()) {
    why = "name lookup not finished";
    return nullptr;
  }
  Shared& s = *shared_;
  if (s.error == 0) {
    addrinfo* result = s.result;
    s.result = nullptr;
    if (!result) why = "no addresses";
    return result;
  }
  why = s.error == EAI_SYSTEM ? ErrorText(s.systemError) : gai_strerror(s.error);
  return nullptr;
}
