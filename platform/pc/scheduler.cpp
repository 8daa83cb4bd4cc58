// The platform's event loop. The program polls (keyboard test, receive ring
// test) and never blocks by itself; this file decides when the host is read,
// when the screen is drawn and when the program is idle and may sleep.
//
// - The host (terminal, lines) is read in bulk at waits, at idle, and in
//   busy loops when a small budget of calls or time has passed; an
//   interrupt point in between costs a flag test.
// - The program is idle when a keyboard test finds that nothing at all
//   happened since the previous one: no key, no IRQ, no port output, no
//   screen write. Then the screen is drawn and the host sleeps in one poll
//   until a key, a line or a timer needs the program.
// - Drawing follows writing: at idle and waits at once, in busy loops at
//   most every 16 ms, so the terminal's cost does not grow with the rate.
// - Typed and pasted keys are never dropped: the terminal is read only as
//   far as the decoded keys are sure to fit in the key queue. While it is
//   full the terminal is neither read nor waited on, and the kernel holds
//   the rest of a paste until the program has taken what is queued.
// - Decoded keys pass the command prefix (command_prefix.h) on their way to
//   the queue; its two-second wait is one more timer. The program's reads
//   take them through key_reading.h, which a keyboard test tells that the
//   key it found is picked up (the vt keys).
#include <algorithm>
#include <cstring>

#include "platform/pc/bios_video.h"
#include "platform/pc/clock.h"
#include "platform/pc/command_prefix.h"
#include "platform/pc/host.h"
#include "platform/pc/interrupts.h"
#include "platform/pc/key_decoder.h"
#include "platform/pc/key_queue.h"
#include "platform/pc/key_reading.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/scheduler.h"
#include "platform/pc/scheduler_internal.h"
#include "platform/pc/uart8250.h"
#include "platform/pc/video_memory.h"

namespace {

constexpr uint64_t kDrawIntervalMicros = 16000;
constexpr uint64_t kServeIntervalMicros = 2000;
// In a busy loop the clock is read every kClockCheckCalls keyboard tests;
// the host is served when kServeIntervalMicros have passed, or after
// kServeIntervalCalls tests whatever the clock says (a fake clock in tests
// does not move while the program is busy).
constexpr unsigned kClockCheckCalls = 64;
constexpr unsigned kServeIntervalCalls = 4096;

struct Scheduler {
  KeyDecoder decoder;
  CommandPrefix prefix;
  uint32_t activity;     // bumped by NoteActivity
  uint32_t seenActivity;  // activity + screen writes at the last keyboard test
  unsigned callsSinceServe;
  uint64_t lastServe;
  uint64_t lastDraw;
  uint32_t drawnWrites;
  HardwareCursor drawnCursor;
  bool drawnOnce;
  bool toneToDraw;  // a tone began since the last drawing
};
Scheduler S;
ServiceHooks Services;

// How many terminal bytes may be read now: a terminal byte gives at most two
// key bytes, and a sequence pending in the decoder two more when it times
// out (KeyDecoderFeed). So whatever the decoder still holds after a read,
// the two places its timeout may need (KeyDecoderTick) are left free.
size_t TerminalBytesThatFit() {
  const size_t room = KeyRoom();
  return room < 4 ? 0 : (room - 2) / 2;
}

// While the queue cannot take a terminal byte, the terminal is not waited on.
bool TakesTerminalInput() { return TerminalBytesThatFit() > 0; }

// Decoded keys through the command prefix into the queue. The room that
// TerminalBytesThatFit counts on still holds: the decoder gives at most one
// key per terminal byte and one for a sequence that times out, two bytes
// each at most, and the prefix too gives at most two bytes for a key (a
// letter after it becomes its Alt key) and none for itself.
constexpr size_t kTerminalReadBytes = 128;  // the most that fits in an empty queue
constexpr size_t kDecodedKeyBytes = 2 * kTerminalReadBytes + 2;  // KeyDecoderFeed's most

// The host commands that came after the prefix, to the lines in use.
void RunHostCommands(uint64_t now) {
  CommandPrefix& p = S.prefix;
  if (p.breaks) UartsHostBreak(now + kHostBreakMicros);
  if (p.dtrToggles & 1) UartsHostToggleDtr();
  if (p.rtsToggles & 1) UartsHostToggleRts();
  p.breaks = p.dtrToggles = p.rtsToggles = 0;
}

void QueueDecodedKeys(const uint8_t* keys, size_t n, uint64_t now) {
  uint8_t out[kDecodedKeyBytes + 1];
  QueueKeyBytes(out, CommandPrefixFeed(S.prefix, keys, n, now, out));
  RunHostCommands(now);
}

void ReadTerminal(Host& host, uint64_t now) {
  uint8_t in[kTerminalReadBytes];
  uint8_t keys[kDecodedKeyBytes];
  for (;;) {
    const size_t want = std::min(sizeof in, TerminalBytesThatFit());
    if (want == 0) break;
    const size_t n = host.ReadInput(in, want);
    if (n == 0) break;
    QueueDecodedKeys(keys, KeyDecoderFeed(S.decoder, in, n, now, keys), now);
    if (n < want) break;
  }
  QueueDecodedKeys(keys, KeyDecoderTick(S.decoder, now, keys), now);
  CommandPrefixTick(S.prefix, now);
}

bool ScreenChanged() {
  return !S.drawnOnce || S.toneToDraw || Video.writeCount != S.drawnWrites ||
         std::memcmp(&Cursor, &S.drawnCursor, sizeof Cursor) != 0;
}

void Draw(Host& host, uint64_t now) {
  host.Present();
  S.drawnOnce = true;
  S.toneToDraw = false;
  S.drawnWrites = Video.writeCount;
  S.drawnCursor = Cursor;
  S.lastDraw = now;
}

void DrawIfChanged(Host& host, uint64_t now) {
  if (ScreenChanged()) Draw(host, now);
}

uint64_t Earliest(uint64_t a, uint64_t b) { return a < b ? a : b; }

uint64_t NextTimer() {
  uint64_t t = Earliest(KeyDecoderDeadline(S.decoder), UartsNextEventMicros());
  t = Earliest(t, CommandPrefixDeadline(S.prefix));
  return Services.nextDeadline ? Earliest(t, Services.nextDeadline()) : t;
}

// What the program sent gathers for its line and leaves before it sleeps.
void SleepHost(Host& host, uint64_t deadline = UINT64_MAX) {
  UartsWriteGathered(host.NowMicros());
  host.Sleep(Earliest(deadline, NextTimer()), TakesTerminalInput(), UartsLineInterest());
}

// Serves the host fully: terminal, lines, timers; draws when due.
void Serve(Host& host, bool pollPoint, bool drawNow) {
  uint64_t now = host.NowMicros();
  ReadTerminal(host, now);
  for (int i = 0; i < 2; ++i) host.Line(i).Service();
  UartsService(now, pollPoint);
  if (Services.serveDue) Services.serveDue(now);
  if (drawNow || now - S.lastDraw >= kDrawIntervalMicros) DrawIfChanged(host, now);
  S.lastServe = now;
  S.callsSinceServe = 0;
  InterruptPoint();
}

// The program did nothing since its last keyboard test: draw, then sleep
// until a key, a line or a timer needs it. Returns when there is a key, an
// IRQ was taken (received data may be in a ring), or a break was noted.
// What the program just showed is drawn before the host is read again: the
// user waits for it, and the reads would only delay it.
void Idle(Host& host) {
  DrawIfChanged(host, host.NowMicros());
  for (;;) {
    uint32_t before = S.activity;
    Serve(host, true, true);
    if (KeyReady() || S.activity != before || BreakNoted) return;
    SleepHost(host);
  }
}

// A busy pass: the clock is read only every few calls (it is the most
// expensive thing here), and only the UARTs are looked at. In a flood it
// runs once per received byte, so what it calls is compiled into it (kept
// a function of its own: the attribute applies to its body alone).
[[gnu::flatten, gnu::noinline]] void BusyPass() {
  UartsPollPoint(S.lastServe);
  InterruptPoint();
}

}  // namespace

void NoteActivity() { ++S.activity; }

void NoteToneStarted() { S.toneToDraw = true; }

void ServeHost(bool pollPoint) { Serve(CurrentHost(), pollPoint, false); }

void SleepUntilEvent(uint64_t deadline) {
  Host& host = CurrentHost();
  if (BreakNoted) {
    UartsWriteGathered(host.NowMicros());
    if (Services.exitProgram) Services.exitProgram(kBreakExitCode);
    host.Exit(kBreakExitCode, "");
  }
  DrawIfChanged(host, host.NowMicros());
  SleepHost(host, deadline);
  Serve(host, false, false);
}

// A key found here is one the program picks up (key_reading.h).
bool KeyAvailable() {
  InterruptPoint();
  if (KeyReady()) {
    NoteKeyTested();
    return true;
  }
  Host& host = CurrentHost();
  uint32_t seen = S.activity + Video.writeCount;
  bool idle = seen == S.seenActivity;
  if (idle) {
    Idle(host);
  } else if (++S.callsSinceServe % kClockCheckCalls == 0 &&
             (S.callsSinceServe >= kServeIntervalCalls ||
              host.NowMicros() - S.lastServe >= kServeIntervalMicros)) {
    Serve(host, true, false);
  } else {
    BusyPass();
  }
  S.seenActivity = S.activity + Video.writeCount;
  if (!KeyReady()) return false;
  NoteKeyTested();
  return true;
}

uint8_t ReadKeyByte() {
  Host& host = CurrentHost();
  for (;;) {
    InterruptPoint();
    if (KeyReady()) {
      uint8_t b = TakeKey();
      NoteActivity();
      // The last key typed ends a turn: what it sends is the next turn's
      // first byte and leaves at once. Keys still queued (a paste) gather.
      if (!KeyReady()) UartsWriteGathered(host.NowMicros());
      return b;
    }
    // A break ends the wait; the console sees it and stops the program.
    if (BreakNoted) return 0x03;
    Serve(host, true, true);
    if (KeyReady() || BreakNoted) continue;
    SleepHost(host);
  }
}

uint64_t NowMicros() { return CurrentHost().NowMicros(); }
uint32_t NowMillis() { return static_cast<uint32_t>(NowMicros() / 1000); }

void WaitMillis(uint32_t ms) {
  InterruptPoint();
  if (ms == 0) return;
  Host& host = CurrentHost();
  const uint64_t deadline = host.NowMicros() + uint64_t{ms} * 1000;
  bool pollPoint = true;  // an untimed line gives one byte per wait
  for (;;) {
    Serve(host, pollPoint, true);
    pollPoint = false;
    if (BreakNoted) return;
    if (host.NowMicros() >= deadline) return;
    SleepHost(host, deadline);
  }
}

void ResetScheduler() {
  S = Scheduler{};
  KeyDecoderReset(S.decoder);
  CommandPrefixReset(S.prefix, 0);
  ResetKeyQueue();
  ResetKeyReading();
}

void SetServiceHooks(const ServiceHooks& hooks) { Services = hooks; }

void SetCommandPrefix(char letter) { CommandPrefixReset(S.prefix, letter); }

const CommandPrefix& CurrentCommandPrefix() { return S.prefix; }
