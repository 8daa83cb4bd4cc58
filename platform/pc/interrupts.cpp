#include "platform/pc/interrupts.h"

#include "platform/pc/access_hooks.h"
#include "platform/pc/pic8259.h"
#include "platform/pc/port_io.h"
#include "platform/pc/scheduler.h"

uint8_t AccessHooks = 0;

namespace {

bool interruptFlag = true;
// Set while the 8259 has an IRQ it could deliver.
bool irqDeliverable = false;
InterruptHandler vectors[256];

// The test every interrupt point makes, kHookDeliver, follows the flag and
// irqDeliverable.
void UpdateDeliverHook() {
  if (interruptFlag && irqDeliverable)
    AccessHooks |= kHookDeliver;
  else
    AccessHooks &= static_cast<uint8_t>(~kHookDeliver);
}

void SetInterruptFlag(bool on) {
  interruptFlag = on;
  UpdateDeliverHook();
}

// What the BIOS leaves on a hardware vector that nobody hooked: end the
// interrupt so the line does not stay in service.
void DefaultHardwareHandler() { PortOut(0x20, 0x20); }

void DeliverPending() {
  while (interruptFlag && irqDeliverable) {
    int irq = PicDeliverableIrq();
    if (irq < 0) {
      irqDeliverable = false;
      UpdateDeliverHook();
      return;
    }
    PicAcknowledge(irq);
    NoteActivity();
    // Interrupt entry clears the flag; IRET restores the one pushed.
    SetInterruptFlag(false);
    InterruptHandler handler = vectors[kPicVectorBase + irq];
    (handler ? handler : DefaultHardwareHandler)();
    SetInterruptFlag(true);
  }
}

}  // namespace

// Clearing the flag can only clear the hook.
void DisableInterrupts() {
  interruptFlag = false;
  AccessHooks &= static_cast<uint8_t>(~kHookDeliver);
}

void EnableInterrupts() {
  interruptFlag = true;
  if (irqDeliverable) {
    AccessHooks |= kHookDeliver;
    DeliverPending();
  }
}

bool InterruptsEnabled() { return interruptFlag; }

InterruptHandler GetInterruptVector(uint8_t vector) { return vectors[vector]; }

void SetInterruptVector(uint8_t vector, InterruptHandler handler) { vectors[vector] = handler; }

void NoteIrqStateChanged() {
  irqDeliverable = PicDeliverableIrq() >= 0;
  UpdateDeliverHook();
}

void InterruptPoint() {
  if (AccessHooks & kHookDeliver) DeliverPending();
}

// Machine reset: flag set (DOS runs programs with interrupts enabled) and
// every vector back to the BIOS default.
void ResetInterrupts() {
  interruptFlag = true;
  irqDeliverable = false;
  UpdateDeliverHook();
  for (auto& v : vectors) v = nullptr;
}
