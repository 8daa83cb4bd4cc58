#include "platform/pc/session_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

bool sessionLogOn = false;

namespace {

constexpr size_t kBufferBytes = 64 * 1024;

struct Run {
  uint8_t bytes[kLogRunBytes];
  size_t count = 0;
  uint64_t firstMicros = 0;
  uint64_t lastMicros = 0;
};

char DirectionOf(int index) { return index == 0 ? kLogReceived : kLogSent; }

struct Log {
  std::string path;
  int fd = -1;
  int64_t wallOffset = 0;
  std::string problem;
  // The run being gathered in each direction: received, sent.
  Run runs[2];
  uint64_t lastMicros = 0;  // the last byte's, either way
  // Lines not yet written, and when the first of them went in.
  std::string buffer;
  uint64_t bufferSince = 0;
  // The date and time of the last line's second, which most lines share.
  int64_t cachedSecond = -1;
  char cachedStamp[32] = {};
};

Log log;

void TurnOff(const std::string& why) {
  sessionLogOn = false;
  if (log.fd >= 0) close(log.fd);
  log.fd = -1;
  for (Run& run : log.runs) run.count = 0;
  log.buffer.clear();
  log.problem = "log " + log.path + " " + why + ", log off";
}

void WriteBuffer() {
  size_t at = 0;
  while (at < log.buffer.size()) {
    const ssize_t n = write(log.fd, log.buffer.data() + at, log.buffer.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      TurnOff(std::string("not written: ") + std::strerror(n < 0 ? errno : ENOSPC));
      return;
    }
    at += static_cast<size_t>(n);
  }
  log.buffer.clear();
}

const char* Stamp(int64_t second) {
  if (second != log.cachedSecond) {
    const time_t t = static_cast<time_t>(second);
    tm local{};
    localtime_r(&t, &local);
    std::strftime(log.cachedStamp, sizeof log.cachedStamp, "%Y-%m-%dT%H:%M:%S", &local);
    log.cachedSecond = second;
  }
  return log.cachedStamp;
}

// The run of direction `index` goes into the buffer. The other way's
// run, when it began first, goes in before it: lines stay in the order of
// their first bytes, so the log's times never go backwards, while bytes
// of both directions at once still fill lines of their own.
void EndRun(int index) {
  Run& run = log.runs[index];
  if (run.count == 0) return;
  const Run& other = log.runs[1 - index];
  // On a tie the received run goes first.
  const bool otherFirst = other.firstMicros < run.firstMicros || (other.firstMicros == run.firstMicros && index == 1);
  if (other.count && otherFirst) EndRun(1 - index);
  if (!sessionLogOn) return;
  if (log.buffer.empty()) log.bufferSince = run.firstMicros;
  log.buffer += SessionLogLine(log.wallOffset + static_cast<int64_t>(run.firstMicros), DirectionOf(index),
                               run.bytes, run.count);
  run.count = 0;
  if (log.buffer.size() >= kBufferBytes) WriteBuffer();
}

// Both runs, in the order of their first bytes (EndRun sees to it).
void EndAllRuns() {
  EndRun(0);
  EndRun(1);
}

}  // namespace

std::string SessionLogLine(int64_t wallMicros, char direction, const uint8_t* bytes, size_t count) {
  const int64_t second = wallMicros >= 0 ? wallMicros / 1'000'000 : (wallMicros - 999'999) / 1'000'000;
  char head[48];
  std::snprintf(head, sizeof head, "%s.%06lld %c", Stamp(second),
                static_cast<long long>(wallMicros - second * 1'000'000), direction);
  std::string line = head;
  static const char kHex[] = "0123456789ABCDEF";
  for (size_t i = 0; i < count; ++i) {
    line += ' ';
    line += kHex[bytes[i] >> 4];
    line += kHex[bytes[i] & 15];
  }
  line += "  ";
  for (size_t i = 0; i < count; ++i)
    line += bytes[i] >= 0x20 && bytes[i] < 0x7F ? static_cast<char>(bytes[i]) : '.';
  line += '\n';
  return line;
}

void SessionLogOpen(const std::string& path, int64_t wallOffsetMicros) {
  SessionLogClose();
  log.path = path;
  log.wallOffset = wallOffsetMicros;
  log.problem.clear();
  log.runs[0].count = log.runs[1].count = 0;
  log.lastMicros = 0;
  log.buffer.clear();
  log.fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (log.fd < 0) {
    TurnOff(std::string("not opened: ") + std::strerror(errno));
    return;
  }
  log.buffer.reserve(kBufferBytes + 128);
  sessionLogOn = true;
}

void SessionLogByte(char direction, uint8_t byte, uint64_t nowMicros) {
  if (!sessionLogOn) return;
  const uint64_t now = std::max(nowMicros, log.lastMicros);
  const int index = direction == kLogReceived ? 0 : 1;
  Run& run = log.runs[index];
  if (run.count && (run.count == kLogRunBytes || now - run.lastMicros > kLogGapMicros)) EndRun(index);
  if (!sessionLogOn) return;  // the write EndRun made failed
  if (run.count == 0) run.firstMicros = now;
  run.bytes[run.count++] = byte;
  run.lastMicros = log.lastMicros = now;
}

void SessionLogService(uint64_t nowMicros) {
  if (!sessionLogOn) return;
  for (int index = 0; index < 2; ++index) {
    const Run& run = log.runs[index];
    if (run.count && nowMicros > run.lastMicros + kLogGapMicros) EndRun(index);
  }
  const bool quiet = nowMicros > log.lastMicros + kLogGapMicros;
  if (sessionLogOn && !log.buffer.empty() && (quiet || nowMicros >= log.bufferSince + kLogFlushMicros))
    WriteBuffer();
}

uint64_t SessionLogNextMicros() {
  if (!sessionLogOn) return UINT64_MAX;
  uint64_t next = UINT64_MAX;
  for (const Run& run : log.runs)
    if (run.count) next = std::min(next, run.lastMicros + kLogGapMicros + 1);
  if (!log.buffer.empty()) next = std::min(next, log.bufferSince + kLogFlushMicros);
  return next;
}

void SessionLogClose() {
  if (!sessionLogOn) return;
  EndAllRuns();
  if (sessionLogOn) WriteBuffer();
  if (sessionLogOn) {
    sessionLogOn = false;
    if (close(log.fd) != 0) log.problem = "log " + log.path + " not written: " + std::strerror(errno);
    log.fd = -1;
  }
}

void SessionLogEmergencyFlush() noexcept {
  if (!sessionLogOn || log.fd < 0) return;
  size_t at = 0;
  while (at < log.buffer.size()) {
    const ssize_t n = write(log.fd, log.buffer.data() + at, log.buffer.size() - at);
    if (n <= 0) return;
    at += static_cast<size_t>(n);
  }
}

std::string SessionLogStatus() { return log.problem; }
