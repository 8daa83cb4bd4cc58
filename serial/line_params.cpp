// Line format: speed (divisor latch), data bits, parity and stop bits.
#include "platform/interrupts.h"
#include "platform/port_io.h"
#include "serial/serial_ports.h"

namespace {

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
