// The driver's state: the two receive rings and the save area, with their
// values at program start.
#include "platform/heap.h"
#include "serial/serial_ports.h"

RxRing RxRings[2] = {
    {nullptr, kRxRingSize, 1, 1, false},
    {nullptr, kRxRingSize, 1, 1, false},
};

uint8_t SavedUartRegs[6] = {};
uint8_t SavedPicMask = 0;
InterruptHandler SavedVector[2] = {nullptr, nullptr};

void SerialDriverReset() {
  for (RxRing& ring : RxRings) {
    if (ring.Buffer != nullptr) HeapRelease(ring.Buffer);
    ring = {nullptr, kRxRingSize, 1, 1, false};
  }
  for (uint8_t& reg : SavedUartRegs) reg = 0;
  SavedPicMask = 0;
  SavedVector[0] = SavedVector[1] = nullptr;
}
