// Private to the 8250 model: the state of one UART and the functions that
// the register file (uart8250_registers.cpp) and the host-line glue
// (uart8250_line.cpp) share.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/pc/line_backend.h"

namespace uart8250 {

// Register bits, by their datasheet names.
constexpr uint8_t kIerRdi = 0x01;   // received data available
constexpr uint8_t kIerThri = 0x02;  // transmitter holding register empty
constexpr uint8_t kIerRlsi = 0x04;  // receiver line status
constexpr uint8_t kIerMsi = 0x08;   // modem status
constexpr uint8_t kIerMask = 0x0F;

constexpr uint8_t kIirNoInt = 0x01;
constexpr uint8_t kIirMsi = 0x00;
constexpr uint8_t kIirThri = 0x02;
constexpr uint8_t kIirRdi = 0x04;
constexpr uint8_t kIirRlsi = 0x06;

constexpr uint8_t kLcrWordLength = 0x03;  // data bits - 5
constexpr uint8_t kLcrStop = 0x04;        // two stop bits (1.5 with 5 data bits)
constexpr uint8_t kLcrParity = 0x08;      // parity enable
constexpr uint8_t kLcrEvenParity = 0x10;
constexpr uint8_t kLcrStickParity = 0x20;
constexpr uint8_t kLcrBreak = 0x40;  // holds the data line at space
constexpr uint8_t kLcrDlab = 0x80;

constexpr uint8_t kMcrDtr = 0x01;
constexpr uint8_t kMcrRts = 0x02;
constexpr uint8_t kMcrOut1 = 0x04;
constexpr uint8_t kMcrOut2 = 0x08;  // gates the interrupt output to the IRQ line on the PC
constexpr uint8_t kMcrLoop = 0x10;
constexpr uint8_t kMcrMask = 0x1F;
constexpr uint8_t kMcrOutputs = 0x0F;  // DTR, RTS, OUT1, OUT2

constexpr uint8_t kLsrDr = 0x01;
constexpr uint8_t kLsrOe = 0x02;
constexpr uint8_t kLsrPe = 0x04;
constexpr uint8_t kLsrFe = 0x08;
constexpr uint8_t kLsrBi = 0x10;
constexpr uint8_t kLsrThre = 0x20;
constexpr uint8_t kLsrTemt = 0x40;
constexpr uint8_t kLsrErrors = kLsrOe | kLsrPe | kLsrFe | kLsrBi;

constexpr uint8_t kMsrDcts = 0x01;
constexpr uint8_t kMsrDdsr = 0x02;
constexpr uint8_t kMsrTeri = 0x04;
constexpr uint8_t kMsrDdcd = 0x08;
constexpr uint8_t kMsrDeltas = 0x0F;
constexpr uint8_t kMsrCts = 0x10;
constexpr uint8_t kMsrDsr = 0x20;
constexpr uint8_t kMsrRi = 0x40;
constexpr uint8_t kMsrDcd = 0x80;

constexpr uint32_t kUartClockBaud = 115200;  // 1.8432 MHz / 16
constexpr size_t kStagingBytes = 4096;       // host bytes read in one go
// Bytes handed to the host line after the first of a turn gather here and
// leave in one write when the program waits, sleeps or reads the terminal,
// or at once when it is full; what the host does not take waits here too.
constexpr size_t kOutputBytes = 4096;
constexpr size_t kHostQueueLimit = 16;       // hardware-timed lines: busy above this
// A line has no flow control: once the far side has taken nothing for this
// long while the transmitter waits on the host, bytes go nowhere.
constexpr uint64_t kUnheardAfterMicros = 1'000'000;
constexpr uint64_t kNotStalled = UINT64_MAX;
constexpr uint64_t kMinHostQueueWaitMicros = 100;
// Timed lines: how many characters behind their line's cadence bytes may
// fall and still follow back to back, so that a host that serves them a
// little late (a wake-up, a screen update) catches up and the line keeps
// its speed, while one held up for long gets no burst. A 16550's FIFO.
constexpr uint64_t kCatchUpCharacters = 16;

struct Uart {
  int irq = 0;

  // Registers.
  uint8_t rbr = 0;
  uint8_t ier = 0;
  uint8_t iir = kIirNoInt;  // recomputed by UartUpdateIrq
  uint8_t lcr = 0;
  uint8_t mcr = 0;
  uint8_t lsr = 0;  // DR and the error bits; THRE and TEMT follow the transmitter
  uint8_t msr = 0;
  uint8_t scr = 0;
  uint8_t dll = 0;
  uint8_t dlm = 0;
  bool thrIntPending = false;  // THRE interrupt, until IIR reports it or THR is written
  bool lsrReadBusy = false;    // the last LSR read found the transmitter busy

  // Host line.
  LineBackend* backend = nullptr;
  uint32_t lineFixedSpeed = 0;  // the backend's FixedSpeed(), taken when it is wired
  bool held = false;  // the program uses the port: the host line is acquired
  bool settingsValid = false;
  LineSettings settingsApplied;
  ModemOutputs outputsApplied;
  // The user's commands (UartsHostBreak and the toggles) over the program's.
  uint64_t hostBreakUntil = 0;  // 0: none
  bool hostDtrSet = false;      // hostDtr stands until the program's DTR bit changes
  bool hostDtr = false;
  bool hostRtsSet = false;
  bool hostRts = false;
  bool programDtr = false;  // MCR's DTR bit when last looked at

  // Receive: bytes read from the host, waiting to enter RBR.
  uint8_t staging[kStagingBytes];
  size_t stagingNext = 0;
  size_t stagingEnd = 0;
  uint64_t rxDueMicros = 0;  // timed lines: when the next staged byte is complete
  uint64_t rxEnteredMicros = 0;  // timed lines: when the byte in RBR entered it

  // Transmit.
  bool txInFlight = false;  // timed lines: a byte is on the virtual wire
  uint8_t txByte = 0;
  uint64_t txDueMicros = 0;  // when the byte in flight, or else the last one, ends; 0: none yet
  uint8_t output[kOutputBytes];
  size_t outputCount = 0;
  bool outputHeld = false;  // the host did not take all of output: the transmitter waits
  bool gathering = false;   // a byte went to the host at once this turn: the next ones gather
  uint64_t gatheredSinceMicros = 0;  // when the first byte not yet written gathered
  bool hostQueueBusy = false;  // hardware-timed line with a full output queue
  size_t hostQueued = 0;       // OutputQueued() when last asked
  uint64_t hostQueueWaitMicros = 0;  // how long until it is asked again
  uint64_t hostQueueDueMicros = 0;
  // The far side has taken nothing since then while the transmitter waited.
  uint64_t stalledSinceMicros = kNotStalled;
  bool unheard = false;  // stalled for kUnheardAfterMicros: bytes go nowhere
};

// Register file (uart8250_registers.cpp).
void UartPowerOn(Uart& u);
uint8_t UartRead(Uart& u, uint16_t offset);
void UartWrite(Uart& u, uint16_t offset, uint8_t value);
// Recomputes IIR and drives the IRQ line. Called after every change of the
// interrupt sources, IER or MCR.
void UartUpdateIrq(Uart& u);
// A character completes in the receiver: into RBR, overrunning an unread one.
void UartReceiveByte(Uart& u, uint8_t byte);
// Takes the modem inputs (host line, or MCR in loopback) into MSR with
// delta bits against the last value seen.
void UartRefreshModemInputs(Uart& u);
// Takes the modem inputs as they are, without deltas: a newly wired line.
void UartAdoptModemInputs(Uart& u);
uint16_t UartDivisor(const Uart& u);
// The line format that LCR and the divisor program.
LineSettings UartLineSettings(const Uart& u);
// One character on the line (start, data, parity, stop bits), rounded up:
// at the programmed rate, and at `baud` (a host line's fixed speed).
uint64_t UartCharacterMicros(const Uart& u);
uint64_t UartCharacterMicrosAt(const Uart& u, uint32_t baud);

// Host-line glue (uart8250_line.cpp).
void LineFormatChanged(Uart& u);       // after DLL, DLM or LCR writes
void LineModemControlChanged(Uart& u);  // after IER, MCR or LCR writes
void LineTransmit(Uart& u, uint8_t byte);
bool LineTransmitterBusy(const Uart& u);
// When the transmitter can next change, for a program waiting on it.
uint64_t LineTransmitterWakeMicros(const Uart& u);
ModemInputs LineModemInputs(const Uart& u);

}  // namespace uart8250
