// Polled transmit. Both act on the UART whether or not the port is open.
#include "serial/serial_transmit.h"

#include "platform/pc/interrupts.h"
#include "platform/pc/port_io.h"
#include "serial/serial_ports.h"

bool TransmitterReady(uint8_t port) {
  if (!ValidPort(port)) return false;
  DisableInterrupts();
  uint8_t lsr = PortIn(kSerialPorts[port].base + kUartLsr);
  EnableInterrupts();
  return (lsr & kLsrThrEmpty) != 0;
}

void WriteChar(uint8_t byte, uint8_t port) {
  if (!ValidPort(port)) return;
  // No time limit: the line takes the byte when it can. The platform sleeps
  // inside a busy LSR read, so this does not spin.
  while (!TransmitterReady(port)) {
  }
  DisableInterrupts();
  PortOut(kSerialPorts[port].base + kUartData, byte);
  EnableInterrupts();
}
