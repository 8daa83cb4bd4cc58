// The 8250's host side: the host line is held while the program uses the
// port, gets the line format and modem lines, feeds received bytes into RBR
// through a staging buffer and takes transmitted bytes; on lines without
// hardware of their own (pty, loopback, tcp) the UART times both directions
// at the programmed rate, or at the host line's fixed speed where its
// mapping gives one (",SPEED"): the program's rate is then nominal, as the
// host line runs at that speed whatever the program programs. The chip's
// internal loopback never leaves the chip and keeps the programmed rate.
//
// The host is read in chunks, and only when the staging buffer is empty,
// from UartsService: no port access makes a system call.
//
// Receive. Timed lines move one byte into RBR per character time, on the
// line's cadence from the first byte of a flood: never faster. A host that
// serves late catches up as fast as the program reads RBR, but never more
// than kCatchUpCharacters behind, so a long hold-up gives no burst. A byte
// that completes while RBR still holds an unread one, given a character
// time before, overruns it. Untimed lines (timing off, or timed by
// hardware) move at most one byte per poll point and only into an empty
// RBR, so a program that keeps up loses nothing, however fast the host
// delivers; but when the receiver's interrupt is not enabled, bytes pass
// through RBR as they come and overrun.
// While the line is not held, what it brings is read and dropped: bytes
// sent while the program has the port closed are lost, never delivered
// later.
//
// Transmit. Untimed lines take a THR byte at once; hardware-timed lines read busy while
// more than kHostQueueLimit bytes wait in the host's output queue. Timed
// lines hold the byte for one character time before it goes to the host,
// back to back with the one before when the program wrote it soon after
// that one ended. A program waiting on a busy transmitter sleeps on the
// line's fd (bytes the host did not take) or on a timer (the character
// time, the time the host queue needs to drain), never on a short poll.
// The first byte handed to the host line in a turn of the program's loop
// is written at once, so a typed key leaves without delay and a host that
// takes nothing is seen at the first byte; the bytes after it gather in the
// output buffer and leave in one write when the program waits, sleeps or
// reads the terminal (the scheduler's full service), or at once when the
// buffer is full: a write per byte would cost a system call each. What the
// host does not take stays there and keeps the transmitter busy until it
// does.
//
// The session log (session_log.h) takes each byte where it passes the
// UART: as it enters RBR from the host line, and as the transmitter hands
// it to the host line; bytes of the chip's internal loopback never leave
// the chip and are not logged. With the log off a byte costs one test.
//
// A line has no flow control, so its sender never stalls for good: when the
// far side has taken nothing for kUnheardAfterMicros while the transmitter
// waited on the host (its buffer full, or a hardware queue that does not
// drain), the line is unheard. Bytes then leave the transmitter at the
// line's pace and go nowhere, as on a wire with nobody listening, counted
// by the line for its status, until the far side takes again. A far side
// that is only slow takes something within each such time and loses
// nothing.
#include <algorithm>
#include <cstring>

#include "platform/pc/clock.h"
#include "platform/pc/host.h"
#include "platform/pc/scheduler.h"
#include "platform/pc/session_log.h"
#include "platform/pc/uart8250.h"
#include "platform/pc/uart8250_model.h"

namespace uart8250 {

namespace {

// The IRQ line each UART drives: COM1 (3F8h) IRQ4, COM2 (2F8h) IRQ3.
constexpr int kIrqOf[2] = {4, 3};

Uart uarts[2];
bool lineTiming = true;
bool programRaisesDtr = true;  // UartSetProgramDtr

bool Loopback(const Uart& u) { return u.mcr & kMcrLoop; }

// The program uses the port: an interrupt enabled or a modem output on.
bool WantsLine(const Uart& u) { return u.ier != 0 || (u.mcr & kMcrOutputs); }

// Where the UART's data go: nowhere while the line is not held or the UART
// is in loopback.
LineBackend* DataLine(const Uart& u) { return (u.held && !Loopback(u)) ? u.backend : nullptr; }

bool Timed(const Uart& u) {
  if (!lineTiming || UartDivisor(u) == 0) return false;
  if (Loopback(u)) return true;
  return u.backend && !u.backend->TimedByHardware();
}

bool ReceiverInterruptEnabled(const Uart& u) { return (u.ier & kIerRdi) && (u.mcr & kMcrOut2); }

// One character's time on the line the UART's data take.
uint64_t CharacterMicros(const Uart& u) {
  if (u.lineFixedSpeed == 0 || Loopback(u)) return UartCharacterMicros(u);
  return UartCharacterMicrosAt(u, u.lineFixedSpeed);
}

ModemOutputs WantedOutputs(const Uart& u) {
  if (Loopback(u)) return {};  // the chip holds its outputs inactive in loopback
  ModemOutputs o{programRaisesDtr && (u.mcr & kMcrDtr), (u.mcr & kMcrRts) != 0, (u.lcr & kLcrBreak) != 0};
  if (u.hostDtrSet) o.dtr = u.hostDtr;
  if (u.hostRtsSet) o.rts = u.hostRts;
  if (u.hostBreakUntil != 0) o.brk = true;
  return o;
}

size_t Staged(const Uart& u) { return u.stagingEnd - u.stagingNext; }
void DropStaged(Uart& u) { u.stagingNext = u.stagingEnd = 0; }
uint8_t TakeStaged(Uart& u) { return u.staging[u.stagingNext++]; }

// The next staged byte enters RBR.
void ReceiveStaged(Uart& u, uint64_t now) {
  const uint8_t byte = TakeStaged(u);
  if (sessionLogOn) SessionLogByte(kLogReceived, byte, now);
  UartReceiveByte(u, byte);
}

// Reads the next chunk from the host line into the (empty) staging buffer.
bool Refill(Uart& u) {
  DropStaged(u);
  u.stagingEnd = std::min(u.backend->Read(u.staging, kStagingBytes), kStagingBytes);
  return u.stagingEnd > 0;
}

void ApplySettingsNow(Uart& u) {
  if (!u.backend || UartDivisor(u) == 0) return;
  u.settingsApplied = UartLineSettings(u);
  u.settingsValid = true;
  u.backend->ApplySettings(u.settingsApplied);
}

// A freshly acquired (or newly connected) line gets everything again.
void ApplyAllToLine(Uart& u) {
  if (!u.backend) return;
  u.backend->Acquire();
  ApplySettingsNow(u);
  u.backend->SetModemOutputs(u.outputsApplied);
}

// The far side took bytes, or the line starts afresh: no stall.
void StallOver(Uart& u) {
  u.stalledSinceMicros = kNotStalled;
  u.unheard = false;
}

void StallGoesOn(Uart& u, uint64_t now) {
  if (u.stalledSinceMicros == kNotStalled) u.stalledSinceMicros = now;
}

uint64_t UnheardDue(const Uart& u) {
  return u.stalledSinceMicros == kNotStalled ? UINT64_MAX
                                             : u.stalledSinceMicros + kUnheardAfterMicros;
}

// Hardware-timed lines: the host's output queue, looked at after each write
// and, while it keeps the transmitter busy, when the bytes above the limit
// should have left at the line's rate (CharacterMicros). A look `afterWait`
// that finds nothing gone waits twice as long next time (a device slower
// than its settings say, or held by flow control), so a slow queue costs
// few wakeups.
void CheckHostQueue(Uart& u, LineBackend& line, uint64_t now, bool afterWait) {
  const size_t queued = line.OutputQueued();
  const bool drained = queued < u.hostQueued;
  if (drained) StallOver(u);
  u.hostQueued = queued;
  u.hostQueueBusy = !u.unheard && queued > kHostQueueLimit;
  if (!u.hostQueueBusy) return;
  StallGoesOn(u, now);
  uint64_t wait = (queued - kHostQueueLimit) * CharacterMicros(u);
  if (afterWait && !drained) wait = std::max(wait, 2 * u.hostQueueWaitMicros);
  u.hostQueueWaitMicros = std::clamp<uint64_t>(wait, kMinHostQueueWaitMicros, kUnheardAfterMicros);
  u.hostQueueDueMicros = now + u.hostQueueWaitMicros;
}

// The host line took bytes. On a line the UART times, the far side took
// them (its buffer had room); a hardware-timed line tells by its queue.
void WrittenToHost(Uart& u, LineBackend& line, uint64_t now) {
  if (line.TimedByHardware())
    CheckHostQueue(u, line, now, false);
  else
    StallOver(u);
}

// The far side has taken nothing for kUnheardAfterMicros: what waits for it
// goes nowhere, and so does what follows until it takes again.
void GoUnheard(Uart& u) {
  if (LineBackend* line = DataLine(u)) line->CountDropped(u.outputCount);
  u.outputCount = 0;
  u.outputHeld = false;
  u.hostQueueBusy = false;
  u.stalledSinceMicros = kNotStalled;
  u.unheard = true;
}

// THR and the transmitter became empty: THRE interrupt, and the program may
// go on with its next byte.
void TransmitterDone(Uart& u) {
  if (LineTransmitterBusy(u)) return;
  u.thrIntPending = true;
  UartUpdateIrq(u);
  NoteActivity();
}

// Writes what the output buffer holds; the rest waits there, the
// transmitter busy, until the host takes it.
void WriteOutput(Uart& u, uint64_t now) {
  LineBackend* line = DataLine(u);
  if (!line) {
    u.outputCount = 0;
    u.outputHeld = false;
    return;
  }
  const size_t taken = std::min(line->Write(u.output, u.outputCount), u.outputCount);
  std::memmove(u.output, u.output + taken, u.outputCount - taken);
  u.outputCount -= taken;
  u.outputHeld = u.outputCount > 0;
  if (taken) WrittenToHost(u, *line, now);
  if (u.outputHeld) StallGoesOn(u, now);
}

// The program waits, sleeps or reads the terminal: what gathered leaves,
// and the next byte is the first of a new turn.
void EndTurn(Uart& u, uint64_t now) {
  if (u.outputCount && !u.outputHeld) WriteOutput(u, now);
  u.gathering = false;
}

void SendToHost(Uart& u, uint8_t byte, uint64_t now) {
  if (u.outputCount == 0 && !u.gathering) {
    u.output[u.outputCount++] = byte;
    WriteOutput(u, now);
    u.gathering = !u.outputHeld;
    return;
  }
  if (u.outputCount == kOutputBytes && !u.outputHeld) WriteOutput(u, now);
  if (u.outputCount == 0) u.gatheredSinceMicros = now;
  // A program that ignores THRE overruns the buffer; the newest byte is lost.
  if (u.outputCount < kOutputBytes) u.output[u.outputCount++] = byte;
  if (u.outputCount == kOutputBytes && !u.outputHeld) WriteOutput(u, now);
}

// While the line is unheard a byte goes nowhere, unless the far side takes
// again: a soft line's host buffer takes it, a hardware queue has drained.
void SendUnheard(Uart& u, LineBackend& line, uint8_t byte, uint64_t now) {
  if (line.TimedByHardware()) {
    CheckHostQueue(u, line, now, false);
    if (!u.unheard) return SendToHost(u, byte, now);
  } else if (line.Write(&byte, 1) == 1) {
    StallOver(u);
    return;
  }
  line.CountDropped(1);
}

// The character leaves the transmitter.
void HandToLine(Uart& u, uint8_t byte, uint64_t now) {
  if (Loopback(u)) {
    UartReceiveByte(u, byte);
    return;
  }
  LineBackend* line = DataLine(u);
  if (!line) return;  // nothing connected: the byte vanishes
  if (sessionLogOn) SessionLogByte(kLogSent, byte, now);
  if (u.unheard)
    SendUnheard(u, *line, byte, now);
  else
    SendToHost(u, byte, now);
}

// Before the host line is let go, what the transmitter holds goes out; what
// the host does not take then goes nowhere.
void FlushTransmitter(Uart& u) {
  const bool wasBusy = LineTransmitterBusy(u);
  const uint64_t now = NowMicros();
  if (u.txInFlight) {
    u.txInFlight = false;
    HandToLine(u, u.txByte, now);
  }
  if (u.outputCount) WriteOutput(u, now);
  if (LineBackend* line = DataLine(u)) line->CountDropped(u.outputCount);
  u.outputCount = 0;
  u.outputHeld = false;
  u.hostQueueBusy = false;
  u.hostQueued = 0;
  StallOver(u);
  if (wasBusy) TransmitterDone(u);
}

void AcquireLine(Uart& u) {
  u.held = true;
  u.outputsApplied = WantedOutputs(u);
  ApplyAllToLine(u);
}

void ReleaseLine(Uart& u) {
  FlushTransmitter(u);
  DropStaged(u);
  u.held = false;
  if (u.backend) u.backend->Release();
}

void ServiceBusyTransmitter(Uart& u, uint64_t now) {
  if (u.outputHeld) WriteOutput(u, now);
  if (u.txInFlight && (now >= u.txDueMicros || !Timed(u))) {
    u.txInFlight = false;
    HandToLine(u, u.txByte, now);
  }
  if (u.hostQueueBusy && now >= u.hostQueueDueMicros) {
    if (LineBackend* line = DataLine(u))
      CheckHostQueue(u, *line, now, true);
    else
      u.hostQueueBusy = false;
  }
  if (now >= UnheardDue(u)) GoUnheard(u);
  TransmitterDone(u);
}

// An idle transmitter, the case at nearly every poll point, costs a test.
void ServiceTransmit(Uart& u, uint64_t now) {
  if (LineTransmitterBusy(u)) ServiceBusyTransmitter(u, now);
}

void ServiceTimedReceive(Uart& u, uint64_t now) {
  const uint64_t characterMicros = CharacterMicros(u);
  if (Staged(u) == 0) {
    if (!Refill(u)) return;
    u.rxDueMicros = now + characterMicros;  // a quiet line: the first character starts now
  }
  if (now < u.rxDueMicros) return;
  // The program has a full character time for each byte in RBR: one that a
  // late service finds due while RBR still holds the byte before, given
  // less than that ago, waits for it. Host latency alone never overruns;
  // only a program that does not read RBR in time does.
  if ((u.lsr & kLsrDr) && now < u.rxEnteredMicros + characterMicros) {
    u.rxDueMicros = u.rxEnteredMicros + characterMicros;
    return;
  }
  const uint64_t completed = u.rxDueMicros;
  ReceiveStaged(u, now);
  u.rxEnteredMicros = now;
  // Bytes already at the host are on the line back to back: the next one
  // completes a character after this one, and a late service catches up
  // as fast as the program reads, at most kCatchUpCharacters behind `now`.
  // So a flood is paced from its first byte, and a host held up for long
  // gets no burst of the arrears.
  const uint64_t behind = kCatchUpCharacters * characterMicros;
  u.rxDueMicros = std::max(completed, now > behind ? now - behind : 0) + characterMicros;
  if (Staged(u) == 0) Refill(u);
}

void ServiceUntimedReceive(Uart& u, uint64_t now, bool pollPoint) {
  if (Staged(u) == 0 && !Refill(u)) return;
  if (!ReceiverInterruptEnabled(u)) {
    while (Staged(u)) ReceiveStaged(u, now);
    return;
  }
  if (pollPoint && !(u.lsr & kLsrDr)) ReceiveStaged(u, now);
}

void ServiceReceive(Uart& u, uint64_t now, bool pollPoint) {
  if (!u.backend) return;
  if (!DataLine(u)) {
    // Nobody listens (line not held, or loopback): what arrives is lost.
    Refill(u);
    DropStaged(u);
    return;
  }
  if (Timed(u))
    ServiceTimedReceive(u, now);
  else
    ServiceUntimedReceive(u, now, pollPoint);
}

}  // namespace

void LineFormatChanged(Uart& u) {
  // Divisor writes take effect when the program closes the divisor latch,
  // so the half-written divisor between DLL and DLM never reaches the host.
  if (!u.backend || (u.lcr & kLcrDlab) || UartDivisor(u) == 0) return;
  if (u.settingsValid && UartLineSettings(u) == u.settingsApplied) return;
  ApplySettingsNow(u);
}

void LineModemControlChanged(Uart& u) {
  // The program switching DTR (an open or a close) ends the user's setting.
  const bool programDtr = (u.mcr & kMcrDtr) != 0;
  if (programDtr != u.programDtr) u.hostDtrSet = false;
  u.programDtr = programDtr;
  const bool want = WantsLine(u);
  if (want && !u.held) {
    AcquireLine(u);
    return;
  }
  const ModemOutputs outputs = WantedOutputs(u);
  if (!(outputs == u.outputsApplied)) {
    u.outputsApplied = outputs;
    if (u.backend) u.backend->SetModemOutputs(outputs);
  }
  if (!want && u.held) ReleaseLine(u);
}

void LineTransmit(Uart& u, uint8_t byte) {
  u.lsrReadBusy = false;
  u.thrIntPending = false;
  UartUpdateIrq(u);
  if (u.txInFlight) {
    u.txByte = byte;  // THR written again before it moved on: overwritten, as on the chip
    return;
  }
  if (Timed(u) && (Loopback(u) || DataLine(u))) {
    u.txInFlight = true;
    u.txByte = byte;
    // A byte written within kCatchUpCharacters of the last one's end
    // follows it back to back: the program went on at once, and only the
    // host's wake-up was late (the chip's holding register would have kept
    // the line busy). Later, the line was quiet and the character starts now.
    const uint64_t now = NowMicros();
    const uint64_t characterMicros = CharacterMicros(u);
    const uint64_t lastEnd = u.txDueMicros;  // 0: no byte yet
    const bool backToBack = lastEnd != 0 && now <= lastEnd + kCatchUpCharacters * characterMicros;
    u.txDueMicros = (backToBack ? lastEnd : now) + characterMicros;
    return;
  }
  HandToLine(u, byte, NowMicros());
  TransmitterDone(u);
}

bool LineTransmitterBusy(const Uart& u) { return u.txInFlight || u.outputHeld || u.hostQueueBusy; }

uint64_t LineTransmitterWakeMicros(const Uart& u) {
  // Bytes the host did not take wait for the line's fd as well (output
  // interest); the stall's end is the timer.
  uint64_t wake = UnheardDue(u);
  if (u.txInFlight) wake = std::min(wake, u.txDueMicros);
  if (u.hostQueueBusy) wake = std::min(wake, u.hostQueueDueMicros);
  return wake;
}

ModemInputs LineModemInputs(const Uart& u) {
  if (Loopback(u)) {
    // The chip's internal loop: RTS to CTS, DTR to DSR, OUT1 to RI, OUT2 to DCD.
    return {(u.mcr & kMcrRts) != 0, (u.mcr & kMcrDtr) != 0, (u.mcr & kMcrOut1) != 0,
            (u.mcr & kMcrOut2) != 0};
  }
  return u.backend ? u.backend->ModemStatus() : ModemInputs{};
}

}  // namespace uart8250

using namespace uart8250;

void UartsReset() {
  for (int i = 0; i < 2; ++i) {
    Uart& u = uarts[i];
    // The previous host may be gone: its line is forgotten, not released.
    // MachineReset wires the new host's lines with UartSetBackend.
    u = Uart{};
    u.irq = kIrqOf[i];
    UartPowerOn(u);
  }
}

uint8_t UartPortRead(int index, uint16_t offset) { return UartRead(uarts[index & 1], offset); }

void UartPortWrite(int index, uint16_t offset, uint8_t value) {
  UartWrite(uarts[index & 1], offset, value);
}

void UartSetBackend(int index, LineBackend* backend) {
  if (index < 0 || index > 1) return;
  Uart& u = uarts[index];
  if (u.backend == backend) return;
  if (u.held && u.backend) {
    FlushTransmitter(u);
    u.backend->Release();
  }
  DropStaged(u);
  u.backend = backend;
  u.lineFixedSpeed = backend ? backend->FixedSpeed() : 0;
  u.settingsValid = false;
  if (u.held)
    ApplyAllToLine(u);
  else
    ApplySettingsNow(u);  // remembered by the line until it is acquired
  UartAdoptModemInputs(u);
}

void UartSetLineTiming(bool on) { lineTiming = on; }
void UartSetProgramDtr(bool on) { programRaisesDtr = on; }

void UartsService(uint64_t nowMicros, bool pollPoint) {
  for (Uart& u : uarts) {
    if (u.hostBreakUntil != 0 && nowMicros >= u.hostBreakUntil) {
      u.hostBreakUntil = 0;
      LineModemControlChanged(u);
    }
    ServiceTransmit(u, nowMicros);
    EndTurn(u, nowMicros);
    UartRefreshModemInputs(u);
    ServiceReceive(u, nowMicros, pollPoint);
  }
  if (sessionLogOn) SessionLogService(nowMicros);
}

void UartsPollPoint(uint64_t nowMicros) {
  for (Uart& u : uarts) {
    ServiceTransmit(u, nowMicros);
    // What arrives on a line nobody holds is drained at the full services,
    // not with a read on every pass of a busy program.
    if (DataLine(u)) ServiceReceive(u, nowMicros, true);
  }
}

uint64_t UartsNextEventMicros() {
  uint64_t next = UINT64_MAX;
  for (const Uart& u : uarts) {
    if (u.txInFlight) next = std::min(next, u.txDueMicros);
    if (u.hostQueueBusy) next = std::min(next, u.hostQueueDueMicros);
    if (u.outputCount && !u.outputHeld) next = std::min(next, u.gatheredSinceMicros);
    if (u.hostBreakUntil != 0) next = std::min(next, u.hostBreakUntil);
    next = std::min(next, UnheardDue(u));
    if (Staged(u) && DataLine(u) && Timed(u)) next = std::min(next, u.rxDueMicros);
  }
  return std::min(next, SessionLogNextMicros());
}

void UartsWriteGathered(uint64_t nowMicros) {
  for (Uart& u : uarts) EndTurn(u, nowMicros);
}

bool UartLineHeld(int index) { return uarts[index & 1].held; }

void UartsHostBreak(uint64_t untilMicros) {
  for (Uart& u : uarts) {
    if (!u.held) continue;
    u.hostBreakUntil = std::max<uint64_t>(untilMicros, 1);
    LineModemControlChanged(u);
  }
}

namespace {

// The user's setting of one modem output, the opposite of what the held
// lines show, over the program's.
void ToggleHeld(bool Uart::*set, bool Uart::*value, bool ModemOutputs::*output) {
  for (Uart& u : uarts) {
    if (!u.held) continue;
    u.*value = !(u.outputsApplied.*output);
    u.*set = true;
    LineModemControlChanged(u);
  }
}

}  // namespace

void UartsHostToggleDtr() { ToggleHeld(&Uart::hostDtrSet, &Uart::hostDtr, &ModemOutputs::dtr); }
void UartsHostToggleRts() { ToggleHeld(&Uart::hostRtsSet, &Uart::hostRts, &ModemOutputs::rts); }

unsigned UartsLineInterest() {
  unsigned interest = 0;
  for (int i = 0; i < 2; ++i) {
    if (Staged(uarts[i]) == 0) interest |= LineInterest(i, kLineInput);
    if (uarts[i].outputHeld) interest |= LineInterest(i, kLineOutput);
  }
  return interest;
}
