// Taking received bytes out of a port's ring. The handler stores a byte
// before it advances WriteIndex, and ReadChar takes a byte before it
// advances ReadIndex, so each side only ever sees finished work of the other.
#include "platform/interrupts.h"
#include "screen/console.h"
#include "serial/serial_ports.h"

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
