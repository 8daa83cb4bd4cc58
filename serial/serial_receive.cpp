// The receive side: the interrupt handlers put one received byte per
// interrupt into the port's ring, and CharReady and ReadChar take them out.
// The handler stores a byte before it advances WriteIndex, and ReadChar
// takes a byte before it advances ReadIndex, so each side only ever sees
// finished work of the other.
//
// The handlers have no loop and no call beyond the port accesses, and those
// are compiled into them: they run for every byte received. Each port's
// handler has its own copy, so its port numbers are constants there.
#include "serial/serial_receive.h"

#include "platform/pc/interrupts.h"
#include "platform/pc/port_io.h"
#include "screen/console.h"
#include "serial/serial_ports.h"

RxRing RxRings[2] = {
    {nullptr, kRxRingSize, 1, 1, false},
    {nullptr, kRxRingSize, 1, 1, false},
};

namespace {

[[gnu::always_inline]] inline void ServeReceive(uint16_t base, RxRing& ring) {
  // Higher-priority IRQs (timer, keyboard) may be served from here on; this
  // IRQ and lower ones stay blocked at the 8259 until the end of interrupt.
  EnableInterrupts();
  if (PortIn(base + kUartIir) & kIirDataAvailable) {
    uint8_t byte = PortIn(base + kUartData);
    uint16_t next = AdvanceRingIndex(ring, ring.WriteIndex);
    // A full ring (Size - 1 unread) keeps what it holds and drops the new
    // byte; storing it would make WriteIndex meet ReadIndex and the ring
    // would read as empty, losing everything in it. RBR is read either way
    // so the UART is served.
    if (ring.Open && next != ring.ReadIndex) {
      ring.Buffer[ring.WriteIndex - 1] = byte;
      ring.WriteIndex = next;
    }
  }
  // Always end the interrupt, also when the UART had nothing for us: the
  // 8259 would otherwise keep this IRQ in service and block it for good.
  PortOut(kPicCommand, kPicEndOfInterrupt);
}

}  // namespace

[[gnu::flatten]] void RxHandlerCom1() { ServeReceive(kSerialPorts[0].base, RxRings[0]); }
[[gnu::flatten]] void RxHandlerCom2() { ServeReceive(kSerialPorts[1].base, RxRings[1]); }

// A closed port has no buffer: it never has a byte ready, whatever its
// indices kept from the last time it was open.
bool CharReady(uint8_t port) {
  if (!ValidPort(port)) return false;
  DisableInterrupts();
  const RxRing& ring = RxRings[port];
  bool ready = ring.Open && ring.ReadIndex != ring.WriteIndex;
  EnableInterrupts();
  return ready;
}

// Nothing can arrive on a closed port: 0 at once rather than a wait that
// never ends.
uint8_t ReadChar(uint8_t port) {
  if (!ValidPort(port) || !RxRings[port].Open) return 0;
  // Interrupts are enabled between the tests, so the handler can fill the
  // ring while this waits. The short console wait lets the platform serve
  // the line (and Ctrl-Break) meanwhile; a bare loop would never see a byte
  // arrive. Callers normally ask CharReady first and never wait here.
  while (!CharReady(port)) ConsoleDelay(1);
  DisableInterrupts();
  RxRing& ring = RxRings[port];
  uint8_t byte = ring.Buffer[ring.ReadIndex - 1];
  ring.ReadIndex = AdvanceRingIndex(ring, ring.ReadIndex);
  EnableInterrupts();
  return byte;
}
