// DTR. Only bit 0 of MCR changes: RTS and OUT2 keep what they hold.
#include "platform/interrupts.h"
#include "platform/port_io.h"
#include "serial/serial_ports.h"

void SetDtr(uint8_t port, bool on) {
  if (!ValidPort(port)) return;
  uint16_t mcr = kSerialPorts[port].base + kUartMcr;
  DisableInterrupts();
  uint8_t value = PortIn(mcr);
  PortOut(mcr, on ? static_cast<uint8_t>(value | kMcrDtr) : static_cast<uint8_t>(value & ~kMcrDtr));
  EnableInterrupts();
}
