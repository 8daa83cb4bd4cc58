/*
 * Simulates time, terminal input and serial lines, so a run depends on the script instead of the
 * real clock. The shared state is `now`: Sleep and WaitForFile advance it, ReadInput hands out
 * script chunks that are due by it, and the lines stamp their writes with it. Exit and a sleep
 * that nothing can end leave by exception.
 */
#include "platform/dos/dos_start.h"
#include "platform/headless/headless_host.h"

#include <poll.h>

#include <algorithm>

#include "platform/pc/keyboard.h"
#include "platform/pc/machine.h"

void MemoryLine::Acquire() {
  acquired = true;
  ++acquireCount;
}

void MemoryLine::Release() {
  acquired = false;
  ++releaseCount;
}

size_t MemoryLine::Read(uint8_t* buffer, size_t capacity) {
  size_t n = std::min(capacity, incoming.size());
  std::copy_n(incoming.begin(), n, buffer);
  incoming.erase(incoming.begin(), incoming.begin() + static_cast<long>(n));
  return n;
}

size_t MemoryLine::Write(const uint8_t* bytes, size_t count) {
  if (count) ++writeCount;
  sent.insert(sent.end(), bytes, bytes + count);
  // One stamp per byte keeps sentAt index-aligned with sent.
  sentAt.insert(sentAt.end(), count, clock ? *clock : 0);
  return count;
}

// Chunks are queued unsorted and only the front one is examined, so calls must come in time order.
void HeadlessHost::TypeAt(uint64_t atMicros, const std::string& terminalBytes) {
  script_.push_back({atMicros, terminalBytes});
}

// The fake clock moves only here: to the deadline, or to the first scripted
// input or line byte that would wake a real host earlier.
void HeadlessHost::Sleep(uint64_t deadline, bool wakeOnInput, unsigned lineInterest) {
  if (onSleep) onSleep();
  ++sleepCount;
  uint64_t target = deadline;
  // The max stops an overdue chunk from turning the clock back: at now 500, a chunk for 200 gives
  // target 500.
  if (wakeOnInput && !script_.empty()) target = std::min(target, std::max(now, script_.front().at));
  for (int i = 0; i < 2; ++i)
    if ((lineInterest & LineInterest(i, kLineInput)) && !lines[i].incoming.empty()) target = now;
  if (target == kNoDeadline) throw HeadlessStall();
  if (target > now) {
    sleptMicros += target - now;
    now = target;
  }
}

void HeadlessHost::Present() {
  ++presentCount;
  if (onPresent) onPresent();
}

size_t HeadlessHost::ReadInput(uint8_t* buffer, size_t capacity) {
  size_t n = 0;
  while (n < capacity && !script_.empty() && script_.front().at <= now) {
    std::string& bytes = script_.front().bytes;
    // A chunk that does not fit keeps its rest at the front: capacity 4 with due chunks of 3 and 5
    // bytes takes 3 + 1 and leaves 4.
    size_t take = std::min(capacity - n, bytes.size());
    std::copy_n(bytes.begin(), take, buffer + n);
    n += take;
    bytes.erase(0, take);
    if (bytes.empty()) script_.pop_front();
  }
  return n;
}

void HeadlessHost::TakePendingBreak() {
  if (++breakChecks == breakOnCheck) NoteBreakFromSignal();
}

bool HeadlessHost::WaitForFile(int fd, short events, uint64_t deadline) {
  // A break already pending does not cut the wait short.
  const bool noted = BreakPending();
  TakePendingBreak();
  if (BreakPending() && !noted) return false;  // a break that comes ends the wait at once
  pollfd file{fd, events, 0};
  if (::poll(&file, 1, 0) > 0) return true;
  if (deadline > now) now = deadline;
  return false;
}

int HeadlessHost::RunProgram(const ChildProgram& child) {
  runs.push_back(child);
  if (runResult == 0 && whileChildRuns) whileChildRuns();
  return runResult;
}

void HeadlessHost::Exit(int code, const char* report) {
  for (auto& line : lines)
    if (line.acquired) line.Release();
  // A std::string must not be built from a null pointer.
  throw ProgramExit{code, report ? report : ""};
}

HeadlessHost& ResetHeadless(bool mono) {
  static HeadlessHost* host = nullptr;
  // References from an earlier call dangle from here on.
  delete host;
  host = new HeadlessHost;
  MachineReset(*host, mono);
  StartDos();
  return *host;
}
