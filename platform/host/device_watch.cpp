#include "platform/host/device_watch.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

constexpr uint32_t kEvents = IN_CREATE | IN_ATTRIB | IN_MOVED_TO;

// A folder where other files come and go (a link in /tmp) would wake the
// program for each of theirs: after events that name nothing of ours the
// watch is not polled for this long, and what came meanwhile is taken in
// at its end, so a busy folder costs at most a wake-up a second and a
// device that appears then is seen within the second.
constexpr uint64_t kQuietMicros = 1'000'000;

struct SplitPath {
  std::string folder;
  std::string name;
};

SplitPath Split(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// Where the symlink at `path` points, or "" when it is none.
std::string SymlinkTarget(const std::string& path) {
  char buffer[4096];
  ssize_t n = readlink(path.c_str(), buffer, sizeof buffer - 1);
  if (n <= 0) return "";
  std::string target(buffer, static_cast<size_t>(n));
  if (target.front() != '/') target = Split(path).folder + "/" + target;
  return target;
}

}  // namespace

void DeviceWatch::Start(const std::string& path, bool withTimer, uint64_t retryMicros) {
  Stop();
  active_ = true;
  withTimer_ = withTimer;
  retryMicros_ = retryMicros;
  path_ = path;
  if (!WatchFolders() || withTimer_) timer_.Arm(retryMicros_);
}

void DeviceWatch::Stop() {
  CloseInotify();
  timer_.Clear();
  active_ = false;
}

void DeviceWatch::CloseInotify() {
  if (inotify_ >= 0) close(inotify_);
  inotify_ = -1;
  names_.clear();
  quiet_.Clear();
}

bool DeviceWatch::WatchFolders() {
  CloseInotify();
  inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (inotify_ < 0) return false;
  std::vector<std::string> paths{path_};
  std::string target = SymlinkTarget(path_);
  if (!target.empty()) paths.push_back(target);
  bool watching = false;
  for (const std::string& p : paths) {
    SplitPath s = Split(p);
    if (inotify_add_watch(inotify_, s.folder.c_str(), kEvents) >= 0) {
      watching = true;
      names_.push_back(s.name);
    }
  }
  if (!watching) CloseInotify();
  return watching;
}

bool DeviceWatch::EventsNameDevice(bool& any) {
  bool named = false;
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    ssize_t n = read(inotify_, buffer, sizeof buffer);
    if (n <= 0) break;
    any = true;
    for (ssize_t at = 0; at < n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      if (e->mask & IN_Q_OVERFLOW) named = true;
      if (e->mask & IN_IGNORED) {  // a watched folder went away
        named = true;
        if (!timer_.Armed()) timer_.Arm(retryMicros_);
      }
      if (e->len == 0) continue;
      for (const std::string& name : names_)
        if (name == e->name) named = true;
    }
  }
  return named;
}

void DeviceWatch::AddPollFds(std::vector<pollfd>& fds) const {
  if (active_ && inotify_ >= 0 && !quiet_.Armed()) fds.push_back({inotify_, POLLIN, 0});
}

uint64_t DeviceWatch::NextTimerMicros() const {
  return active_ ? std::min(timer_.MicrosLeft(), quiet_.MicrosLeft()) : UINT64_MAX;
}

bool DeviceWatch::Due() {
  if (!active_) return false;
  bool due = false;
  if (inotify_ >= 0 && (!quiet_.Armed() || quiet_.Due())) {
    quiet_.Clear();
    bool any = false;
    due = EventsNameDevice(any);
    if (any && !due) quiet_.Arm(kQuietMicros);
  }
  if (timer_.Due()) {
    due = true;
    // The folder may be back (a by-id folder comes with its first device),
    // and a symlink may have changed where it points.
    bool watching = WatchFolders();
    if (!watching || withTimer_) timer_.Arm(retryMicros_);
    else timer_.Clear();
  }
  return due;
}
