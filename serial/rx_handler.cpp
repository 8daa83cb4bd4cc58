// The receive interrupt handlers: one received byte per interrupt into the
// port's ring. No loop and no call beyond the port accesses, and those are
// compiled into the handler: it runs for every byte received. Each port's
// handler has its own copy, so its port numbers are constants there.
#include "platform/interrupts.h"
#include "platform/port_io.h"
#include "serial/serial_ports.h"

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
