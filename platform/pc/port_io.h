// Port I/O of the virtual PC: IN and OUT instructions decoded to the
// virtual devices as the PC wires them (8259 at 20h/21h, 8250 UARTs at
// 3F8h-3FFh and 2F8h-2FFh, display status at 3DAh). Any other port reads
// FFh and ignores writes, as an empty ISA bus does.
//
// Every access is an interrupt point: after it, a pending IRQ is delivered
// when the interrupt flag is set.
#pragma once
#include <cstdint>

uint8_t PortIn(uint16_t port);
void PortOut(uint16_t port, uint8_t value);

// Tests record accesses in order. The tracer sees each access after the
// device has handled it (so a read's value is the one returned).
struct PortAccess {
  bool isWrite;
  uint16_t port;
  uint8_t value;
};
using PortTracer = void (*)(void* context, const PortAccess& access);
void SetPortTracer(PortTracer tracer, void* context);  // nullptr to stop
