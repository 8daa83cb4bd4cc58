#include "platform/interrupts.h"

#include "platform/pc/pic8259.h"
#include "platform/port_io.h"
#include "platform/pc/scheduler.h"

namespace {

bool interruptFlag = true;
// Set while the 8259 has an IRQ it could deliver: the cheap test that every
// interrupt point makes.
bool irqDeliverable = false;
InterruptHandler vectors[256];

// What the BIOS leaves on a hardware vector that nobody hooked: end the
// interrupt so the line does not stay in service.
void DefaultHardwareHandler() { PortOut(0x20, 0x20); }

void DeliverPending() {
  while (interruptFlag && irqDeliverable) {
    int irq = PicDeliverableIrq();
    if (irq < 0) {
      irqDeliverable = false;
      return;
    }
    PicAcknowledge(irq);
    NoteActivity();
    // Interrupt entry clears the flag; IRET restores the one pushed.
    interruptFlag = false;
    InterruptHandler handler = vectors[kPicVectorBase + irq];
    (handler ? handler : DefaultHardwareHandler)();
    interruptFlag = true;
  }
}

}  // namespace

void DisableInterrupts() { interruptFlag = false; }

void EnableInterrupts() {
  interruptFlag = true;
  if (irqDeliverable) DeliverPending();
}

bool InterruptsEnabled() { return interruptFlag; }

InterruptHandler GetInterruptVector(uint8_t vector) { return vectors[vector]; }

void SetInterruptVector(uint8_t vector, InterruptHandler handler) { vectors[vector] = handler; }

void NoteIrqStateChanged() { irqDeliverable = PicDeliverableIrq() >= 0; }

void InterruptPoint() {
  if (interruptFlag && irqDeliverable) DeliverPending();
}

// Machine reset: flag set (DOS runs programs with interrupts enabled) and
// every vector back to the BIOS default.
void ResetInterrupts() {
  interruptFlag = true;
  irqDeliverable = false;
  for (auto& v : vectors) v = nullptr;
}
