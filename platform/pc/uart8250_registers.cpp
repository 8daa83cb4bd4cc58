// The 8250's register file: what a read or write of each offset does, the
// receiver's RBR and LSR, MSR's delta bits, and the one function that
// recomputes IIR and the interrupt output after every change.
#include "platform/pc/pic8259.h"
#include "platform/pc/scheduler.h"
#include "platform/pc/uart8250_model.h"

namespace uart8250 {

namespace {

bool Dlab(const Uart& u) { return u.lcr & kLcrDlab; }

uint8_t ModemInputBits(const ModemInputs& in) {
  return static_cast<uint8_t>((in.cts ? kMsrCts : 0) | (in.dsr ? kMsrDsr : 0) | (in.ri ? kMsrRi : 0) |
                              (in.dcd ? kMsrDcd : 0));
}

// An LSR read. A program polling for THRE must not spin: the second busy
// answer in a row (no THR write between) first sleeps until the
// transmitter can change, then answers with what it is then. Out of line,
// as is the MSR read: inlined, their host calls would make every read of
// RBR and IIR, the receive interrupt's two, save and restore registers.
[[gnu::noinline]] uint8_t ReadLsr(Uart& u) {
  bool busy = LineTransmitterBusy(u);
  if (busy && u.lsrReadBusy) {
    SleepUntilEvent(LineTransmitterWakeMicros(u));
    busy = LineTransmitterBusy(u);
  }
  u.lsrReadBusy = busy;
  const uint8_t value = static_cast<uint8_t>(u.lsr | (busy ? 0 : kLsrThre | kLsrTemt));
  if (u.lsr & kLsrErrors) {
    u.lsr &= static_cast<uint8_t>(~kLsrErrors);
    UartUpdateIrq(u);
  }
  return value;
}

[[gnu::noinline]] uint8_t ReadMsr(Uart& u) {
  UartRefreshModemInputs(u);
  const uint8_t value = u.msr;
  if (u.msr & kMsrDeltas) {
    u.msr &= static_cast<uint8_t>(~kMsrDeltas);
    UartUpdateIrq(u);
  }
  return value;
}

void WriteIer(Uart& u, uint8_t value) {
  const uint8_t old = u.ier;
  u.ier = value & kIerMask;
  // Enabling the THRE interrupt with the holding register empty raises it
  // at once, as on the chip.
  if ((u.ier & kIerThri) && !(old & kIerThri) && !LineTransmitterBusy(u)) u.thrIntPending = true;
  UartUpdateIrq(u);
  LineModemControlChanged(u);
}

void WriteMcr(Uart& u, uint8_t value) {
  u.mcr = value & kMcrMask;
  LineModemControlChanged(u);
  UartRefreshModemInputs(u);
  UartUpdateIrq(u);
}

}  // namespace

void UartPowerOn(Uart& u) {
  u.rbr = 0;
  u.ier = 0;
  u.lcr = 0;
  u.mcr = 0;
  u.lsr = 0;  // reads 60h: THRE and TEMT with an idle transmitter
  u.scr = 0;
  u.dll = 0;
  u.dlm = 0;
  u.thrIntPending = false;
  u.lsrReadBusy = false;
  u.msr = 0;
  UartAdoptModemInputs(u);
}

void UartAdoptModemInputs(Uart& u) {
  u.msr = static_cast<uint8_t>(ModemInputBits(LineModemInputs(u)) | (u.msr & kMsrDeltas));
  UartUpdateIrq(u);
}

void UartUpdateIrq(Uart& u) {
  uint8_t iir = kIirNoInt;
  if ((u.ier & kIerRlsi) && (u.lsr & kLsrErrors))
    iir = kIirRlsi;
  else if ((u.ier & kIerRdi) && (u.lsr & kLsrDr))
    iir = kIirRdi;
  else if ((u.ier & kIerThri) && u.thrIntPending)
    iir = kIirThri;
  else if ((u.ier & kIerMsi) && (u.msr & kMsrDeltas))
    iir = kIirMsi;
  u.iir = iir;
  PicSetIrqLevel(u.irq, iir != kIirNoInt && (u.mcr & kMcrOut2));
}

uint8_t UartRead(Uart& u, uint16_t offset) {
  switch (offset) {
    case 0: {
      if (Dlab(u)) return u.dll;
      u.lsr &= static_cast<uint8_t>(~kLsrDr);
      UartUpdateIrq(u);
      return u.rbr;
    }
    case 1:
      return Dlab(u) ? u.dlm : u.ier;
    case 2: {
      const uint8_t value = u.iir;
      if (value == kIirThri) {
        u.thrIntPending = false;
        UartUpdateIrq(u);
      }
      return value;
    }
    case 3:
      return u.lcr;
    case 4:
      return u.mcr;
    case 5:
      return ReadLsr(u);
    case 6:
      return ReadMsr(u);
    default:
      return u.scr;
  }
}

void UartWrite(Uart& u, uint16_t offset, uint8_t value) {
  switch (offset) {
    case 0:
      if (Dlab(u)) {
        u.dll = value;
        LineFormatChanged(u);
      } else {
        LineTransmit(u, value);
      }
      break;
    case 1:
      if (Dlab(u)) {
        u.dlm = value;
        LineFormatChanged(u);
      } else {
        WriteIer(u, value);
      }
      break;
    case 3:
      u.lcr = value;
      LineFormatChanged(u);
      LineModemControlChanged(u);  // the break bit
      break;
    case 4:
      WriteMcr(u, value);
      break;
    case 7:
      u.scr = value;
      break;
    default:
      // IIR, LSR and MSR are read-only: writes are ignored.
      break;
  }
}

void UartReceiveByte(Uart& u, uint8_t byte) {
  if (u.lsr & kLsrDr) u.lsr |= kLsrOe;
  u.rbr = byte;
  u.lsr |= kLsrDr;
  UartUpdateIrq(u);
  NoteActivity();
}

void UartRefreshModemInputs(Uart& u) {
  const uint8_t now = ModemInputBits(LineModemInputs(u));
  const uint8_t changed = static_cast<uint8_t>(now ^ (u.msr & ~kMsrDeltas));
  if (!changed) return;
  uint8_t deltas = 0;
  if (changed & kMsrCts) deltas |= kMsrDcts;
  if (changed & kMsrDsr) deltas |= kMsrDdsr;
  if ((changed & kMsrRi) && !(now & kMsrRi)) deltas |= kMsrTeri;  // trailing edge only
  if (changed & kMsrDcd) deltas |= kMsrDdcd;
  u.msr = static_cast<uint8_t>(now | (u.msr & kMsrDeltas) | deltas);
  UartUpdateIrq(u);
}

uint16_t UartDivisor(const Uart& u) { return static_cast<uint16_t>(u.dll | (u.dlm << 8)); }

LineSettings UartLineSettings(const Uart& u) {
  LineSettings s;
  const uint16_t divisor = UartDivisor(u);
  s.baud = divisor ? kUartClockBaud / divisor : 0;
  s.dataBits = static_cast<uint8_t>(5 + (u.lcr & kLcrWordLength));
  s.stopBits = (u.lcr & kLcrStop) ? 2 : 1;
  // Without parity enable the stick and even bits send no parity bit.
  if (!(u.lcr & kLcrParity))
    s.parity = 'N';
  else if (u.lcr & kLcrStickParity)
    s.parity = (u.lcr & kLcrEvenParity) ? 'S' : 'M';
  else
    s.parity = (u.lcr & kLcrEvenParity) ? 'E' : 'O';
  return s;
}

namespace {

// Start, data, parity and stop bits of one character, counted in half bits
// for the 1.5 stop bits of a 5-bit word.
uint64_t CharacterHalfBits(const Uart& u) {
  const unsigned dataBits = 5 + (u.lcr & kLcrWordLength);
  unsigned halfBits = 2 + 2 * dataBits + ((u.lcr & kLcrParity) ? 2 : 0);
  if (u.lcr & kLcrStop)
    halfBits += dataBits == 5 ? 3 : 4;
  else
    halfBits += 2;
  return halfBits;
}

uint64_t RoundedUp(uint64_t dividend, uint64_t divisor) { return (dividend + divisor - 1) / divisor; }

}  // namespace

uint64_t UartCharacterMicros(const Uart& u) {
  // From the divisor itself, not from the baud rate it stands for: 110
  // baud's divisor 1047 is 110.03 baud.
  const uint64_t divisor = UartDivisor(u);
  return RoundedUp(CharacterHalfBits(u) * divisor * 1000000, uint64_t{2} * kUartClockBaud);
}

uint64_t UartCharacterMicrosAt(const Uart& u, uint32_t baud) {
  return RoundedUp(CharacterHalfBits(u) * 1000000, uint64_t{2} * baud);
}

}  // namespace uart8250
