// A port's set-up: opening and closing it (the receive ring, the handler
// on the interrupt vector, the IRQ at the 8259 and the UART's own
// registers, kept in a save area between the two), its line format (speed,
// data bits, parity and stop bits) and DTR.
//
// Open and close run with interrupts disabled from start to end, the
// allocation, the vector calls and COM2's pause included.
#include "serial/serial_port.h"

#include "platform/dos/heap.h"
#include "platform/dos/program_exit.h"
#include "platform/pc/interrupts.h"
#include "platform/pc/port_io.h"
#include "screen/console.h"
#include "serial/serial_ports.h"
#include "serial/serial_receive.h"

namespace {

// Save area. The register table and the mask are shared by both ports: one
// port is open at a time.
uint8_t SavedUartRegs[6] = {};  // base+1 .. base+6: IER, IIR, LCR, MCR, LSR, MSR
uint8_t SavedPicMask = 0;
InterruptHandler SavedVector[2] = {nullptr, nullptr};

// Parity code to LCR bits 3-5. "None" is 20h (stick parity without parity
// enable, so no parity bit is sent or checked); unknown codes add nothing.
uint8_t ParityBits(uint8_t parity) {
  switch (parity) {
    case 0: return 0x20;  // none
    case 1: return 0x18;  // even
    case 2: return 0x08;  // odd
    case 3: return 0x28;  // mark
    case 4: return 0x38;  // space
    default: return 0x00;
  }
}

}  // namespace

void OpenPort(uint8_t port) {
  if (!ValidPort(port)) return;
  const SerialPortInfo& info = kSerialPorts[port];
  RxRing& ring = RxRings[port];
  DisableInterrupts();
  if (!ring.Open) {
    // Fails before any register, the vector or the 8259 is touched; the
    // exit path releases the line.
    ring.Buffer = static_cast<uint8_t*>(HeapAllocate(ring.Size));
    if (ring.Buffer == nullptr) RunTimeError(203, info.noMemoryReport);
    ring.ReadIndex = 1;
    ring.WriteIndex = 1;
    for (uint16_t offset = kUartIer; offset <= kUartMsr; ++offset) {
      SavedUartRegs[offset - kUartIer] = PortIn(info.base + offset);
    }
    SavedVector[port] = GetInterruptVector(info.vector);
    SetInterruptVector(info.vector, info.handler);
    PortOut(info.base + kUartIer, kIerReceivedData);
    PortOut(info.base + kUartMcr, kMcrOut2);  // DTR and RTS off
    (void)PortIn(info.base + kUartData);      // drop a stale byte
    SavedPicMask = PortIn(kPicMask);
    PortOut(kPicMask, SavedPicMask & info.picMaskAnd);
    ring.Open = true;
  }
  EnableInterrupts();
}

void ClosePort(uint8_t port) {
  if (!ValidPort(port)) return;
  const SerialPortInfo& info = kSerialPorts[port];
  RxRing& ring = RxRings[port];
  DisableInterrupts();
  if (ring.Open) {
    PortOut(kPicMask, SavedPicMask);
    if (info.closePauseMs > 0) ConsoleDelay(info.closePauseMs);
    HeapRelease(ring.Buffer);
    ring.Buffer = nullptr;
    SetInterruptVector(info.vector, SavedVector[port]);
    for (uint16_t offset = kUartIer; offset <= kUartMsr; ++offset) {
      PortOut(info.base + offset, SavedUartRegs[offset - kUartIer]);
    }
    // The indices keep their values; the next OpenPort resets them.
    ring.Open = false;
  }
  EnableInterrupts();
}

void SetLineParams(uint8_t port, double baudRate, int16_t stopBits, int16_t dataBits,
                   uint8_t parity) {
  if (!ValidPort(port)) return;
  // Out-of-range values are replaced for this call only. The speed test is
  // written so that a NaN counts as out of range.
  if (dataBits < 5 || dataBits > 8) dataBits = 8;
  if (stopBits < 1 || stopBits > 2) stopBits = 1;
  if (!(baudRate >= 10.0 && baudRate <= 19200.0)) baudRate = 300.0;
  // Truncated toward zero: 110 baud gives 1047. Runs 6..11520.
  const auto divisor = static_cast<uint16_t>(115200.0 / baudRate);
  const uint16_t base = kSerialPorts[port].base;

  // While DLAB is set, base+0 is the divisor latch and the receive handler
  // would read DLL in place of the received byte. So the latch is opened and
  // closed with interrupts disabled: a byte that arrives meanwhile stays in
  // RBR with its IRQ latched at the 8259, and the handler takes it as soon
  // as interrupts are enabled again, with DLAB clear.
  DisableInterrupts();
  const uint8_t lcr = PortIn(base + kUartLcr);
  const uint8_t ier = PortIn(base + kUartIer);
  PortOut(base + kUartLcr, lcr | kLcrDlab);
  PortOut(base + kUartData, static_cast<uint8_t>(divisor & 0xFF));
  PortOut(base + kUartIer, static_cast<uint8_t>(divisor >> 8));
  PortOut(base + kUartLcr, lcr & static_cast<uint8_t>(~kLcrDlab));
  PortOut(base + kUartIer, ier);
  EnableInterrupts();

  uint8_t newLcr = static_cast<uint8_t>(dataBits - 5);
  if (stopBits == 2) newLcr |= 0x04;
  newLcr |= ParityBits(parity);
  PortOut(base + kUartLcr, newLcr);
}

// Only bit 0 of MCR changes: RTS and OUT2 keep what they hold.
void SetDtr(uint8_t port, bool on) {
  if (!ValidPort(port)) return;
  uint16_t mcr = kSerialPorts[port].base + kUartMcr;
  DisableInterrupts();
  uint8_t value = PortIn(mcr);
  PortOut(mcr, on ? static_cast<uint8_t>(value | kMcrDtr) : static_cast<uint8_t>(value & ~kMcrDtr));
  EnableInterrupts();
}

void SerialDriverReset() {
  for (RxRing& ring : RxRings) {
    if (ring.Buffer != nullptr) HeapRelease(ring.Buffer);
    ring = {nullptr, kRxRingSize, 1, 1, false};
  }
  for (uint8_t& reg : SavedUartRegs) reg = 0;
  SavedPicMask = 0;
  SavedVector[0] = SavedVector[1] = nullptr;
}
