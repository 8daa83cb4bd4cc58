#include "platform/port_io.h"

#include "platform/display_status.h"
#include "platform/interrupts.h"
#include "platform/pc/access_hooks.h"
#include "platform/pc/scheduler.h"

namespace {

// The PC decodes ten address bits on the ISA bus; every port of the
// program lies below 400h.
constexpr uint16_t kPortCount = 0x400;

struct PortSlot {
  PortDevice device;
  uint16_t first;
  bool used;
};
PortSlot slots[kPortCount];
PortTracer tracer = nullptr;
void* tracerContext = nullptr;

// After an access that a tracer sees or that is to deliver an IRQ.
[[gnu::noinline]] void AfterAccess(const PortAccess& access) {
  if (tracer) tracer(tracerContext, access);
  InterruptPoint();
}

}  // namespace

void AttachPortDevice(uint16_t first, uint16_t last, PortDevice device) {
  for (unsigned p = first; p <= last && p < kPortCount; ++p) slots[p] = {device, first, true};
}

void DetachPortDevice(uint16_t first, uint16_t last) {
  for (unsigned p = first; p <= last && p < kPortCount; ++p) slots[p] = {};
}

void SetPortTracer(PortTracer t, void* context) {
  tracer = t;
  tracerContext = context;
  if (tracer)
    AccessHooks |= kHookTrace;
  else
    AccessHooks &= static_cast<uint8_t>(~kHookTrace);
}

uint8_t PortIn(uint16_t port) {
  uint8_t value = 0xFF;
  if (port == kDisplayStatusPort) {
    value = ReadDisplayStatus();
  } else {
    const PortSlot& slot = slots[port & (kPortCount - 1)];
    if (slot.used) value = slot.device.read(slot.device.self, static_cast<uint16_t>(port - slot.first));
  }
  if (AccessHooks) AfterAccess({false, port, value});
  return value;
}

void PortOut(uint16_t port, uint8_t value) {
  const PortSlot& slot = slots[port & (kPortCount - 1)];
  if (slot.used) slot.device.write(slot.device.self, static_cast<uint16_t>(port - slot.first), value);
  NoteActivity();
  if (AccessHooks) AfterAccess({true, port, value});
}
