// Opening and closing a port: the receive ring, the handler on the
// interrupt vector, the IRQ at the 8259 and the UART's own registers. Both
// run with interrupts disabled from start to end, the allocation, the
// vector calls and COM2's pause included.
#include "platform/heap.h"
#include "platform/interrupts.h"
#include "platform/port_io.h"
#include "platform/program_exit.h"
#include "screen/console.h"
#include "serial/serial_ports.h"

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
