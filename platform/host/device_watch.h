// Waits for a device file to appear again: inotify on the folder that holds
// it (and on the folder of its target when the path is a symlink), or a
// slow timer where inotify cannot serve (no such folder, no inotify).
#pragma once
#include <poll.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/line_texts.h"

class DeviceWatch {
 public:
  explicit DeviceWatch(const LineClock& clock) : timer_(clock), quiet_(clock) {}
  DeviceWatch(const DeviceWatch&) = delete;
  DeviceWatch& operator=(const DeviceWatch&) = delete;
  ~DeviceWatch() { Stop(); }

  // `withTimer`: try again every `retryMicros` even while inotify serves
  // (for reasons no file event will end, such as a device in use).
  void Start(const std::string& path, bool withTimer, uint64_t retryMicros);
  void Stop();
  bool Active() const { return active_; }

  void AddPollFds(std::vector<pollfd>& fds) const;
  // Takes in what the watch has seen; true when opening the device again
  // is worth a try.
  bool Due();
  uint64_t NextTimerMicros() const;

 private:
  bool WatchFolders();
  void CloseInotify();
  // Reads the events that came; true when one names the device (or the
  // watch itself changed). `any`: set when there was an event at all.
  bool EventsNameDevice(bool& any);

  bool active_ = false;
  bool withTimer_ = false;
  uint64_t retryMicros_ = 0;
  std::string path_;
  int inotify_ = -1;
  std::vector<std::string> names_;  // file names in the watched folders that matter
  RetryTimer timer_;
  RetryTimer quiet_;  // armed: the folder was busy, the watch not polled till then
};
