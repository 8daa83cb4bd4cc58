// The headless host for tests: an in-memory screen (video memory itself),
// scripted terminal input, a fake clock that only waits move, and in-memory
// serial lines that record what was sent and which settings and modem lines
// were applied.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/pc/host.h"

// Thrown where the real host would end the process.
struct ProgramExit {
  int code;
  std::string report;
};
// Thrown when the program would sleep forever: nothing scripted is left.
struct HeadlessStall : std::runtime_error {
  HeadlessStall() : std::runtime_error("program waits for input that the test never gives") {}
};

class MemoryLine : public LineBackend {
 public:
  std::deque<uint8_t> incoming;  // bytes the far end has sent
  std::vector<uint8_t> sent;     // bytes the program sent
  std::vector<uint64_t> sentAt;  // when each was sent, on the host's fake clock
  int writeCount = 0;            // calls of Write with bytes to send
  const uint64_t* clock = nullptr;
  std::vector<LineSettings> settingsApplied;
  std::vector<ModemOutputs> modemApplied;
  std::vector<uint64_t> modemAt;  // when each was applied, on the host's fake clock
  ModemInputs inputs;
  bool acquired = false;
  int acquireCount = 0;
  int releaseCount = 0;
  bool timedByHardware = false;
  uint32_t fixedSpeed = 0;  // what FixedSpeed() reports
  size_t outputQueued = 0;  // what OutputQueued() reports

  void Acquire() override;
  void Release() override;
  void ApplySettings(const LineSettings& s) override { settingsApplied.push_back(s); }
  void SetModemOutputs(const ModemOutputs& m) override {
    modemApplied.push_back(m);
    modemAt.push_back(clock ? *clock : 0);
  }
  ModemInputs ModemStatus() const override { return inputs; }
  size_t Read(uint8_t* buffer, size_t capacity) override;
  size_t Write(const uint8_t* bytes, size_t count) override;
  size_t OutputQueued() override { return outputQueued; }
  bool TimedByHardware() const override { return timedByHardware; }
  uint32_t FixedSpeed() const override { return fixedSpeed; }
  void AddPollFds(std::vector<pollfd>&, bool, bool) override {}
  void Service() override {}
  std::string Status() const override { return "COM: memory"; }
  std::string Problem() const override { return ""; }
  void Give(const std::string& bytes) { incoming.insert(incoming.end(), bytes.begin(), bytes.end()); }
};

struct ToneEvent {
  uint64_t atMicros;
  uint16_t hz;  // 0 = off
};

class HeadlessHost : public Host {
 public:
  HeadlessHost() {
    for (MemoryLine& line : lines) line.clock = &now;
  }
  uint64_t now = 0;
  MemoryLine lines[2];
  std::vector<ToneEvent> tones;
  int presentCount = 0;
  // Load-and-execute: the process environment and user's shell the host
  // reports, every program run, what each run answers (an errno, 0 when the
  // child ran), and a hook that runs while the "child" runs.
  std::vector<std::string> environment;
  std::string userShell;
  std::vector<ChildProgram> runs;
  int runResult = 0;
  std::function<void()> whileChildRuns;
  uint64_t sleptMicros = 0;  // total time the fake clock moved in Sleep
  int sleepCount = 0;        // calls of Sleep: a wait must not spin
  // A scripted break: the breakOnCheck-th look for one (TakePendingBreak or
  // WaitForFile) finds it, as a SIGTERM that came while a file was read or
  // written. 0: none.
  int breakOnCheck = 0;
  int breakChecks = 0;
  // Hooks that let a test look at the program while it waits: at every
  // sleep (a key wait, a delay, idle) before the clock moves, and after
  // every drawing of the screen.
  std::function<void()> onSleep;
  std::function<void()> onPresent;

  // Terminal bytes arriving at a time (now by default), in order.
  void Type(const std::string& terminalBytes) { TypeAt(now, terminalBytes); }
  void TypeAt(uint64_t atMicros, const std::string& terminalBytes);
  bool InputLeft() const { return !script_.empty(); }

  uint64_t NowMicros() override { return now; }
  void Sleep(uint64_t deadline, bool wakeOnInput, unsigned lineInterest) override;
  size_t ReadInput(uint8_t* buffer, size_t capacity) override;
  void TakePendingBreak() override;
  // The descriptor as poll sees it now; one that is not ready moves the
  // fake clock to the deadline.
  bool WaitForFile(int fd, short events, uint64_t deadline) override;
  void Present() override;
  void Tone(uint16_t hz) override { tones.push_back({now, hz}); }
  LineBackend& Line(int index) override { return lines[index & 1]; }
  std::vector<std::string> Environment() override { return environment; }
  std::string UserShell() override { return userShell; }
  int RunProgram(const ChildProgram& child) override;
  [[noreturn]] void Exit(int code, const char* report) override;

 private:
  struct Chunk {
    uint64_t at;
    std::string bytes;
  };
  std::deque<Chunk> script_;
};

// A fresh virtual PC on a fresh headless host, for each test.
HeadlessHost& ResetHeadless(bool mono = false);
