#include "platform/pc/port_io.h"

#include "platform/pc/access_hooks.h"
#include "platform/pc/display_status.h"
#include "platform/pc/interrupts.h"
#include "platform/pc/pic8259.h"
#include "platform/pc/scheduler.h"
#include "platform/pc/uart8250.h"

namespace {

// The PC decodes ten address bits on the ISA bus; every port of the
// program lies below 400h.
constexpr uint16_t kPortMask = 0x3FF;
constexpr uint16_t kPicPorts = 0x20;   // 20h-21h
constexpr uint16_t kCom1Ports = 0x3F8;  // 3F8h-3FFh
constexpr uint16_t kCom2Ports = 0x2F8;  // 2F8h-2FFh

PortTracer tracer = nullptr;
void* tracerContext = nullptr;

// After an access that a tracer sees or that is to deliver an IRQ.
[[gnu::noinline]] void AfterAccess(const PortAccess& access) {
  if (tracer) tracer(tracerContext, access);
  InterruptPoint();
}

// The board's wiring is fixed, so a port is decoded by compares and the
// device is called directly: an access to a constant port, as nearly all of
// the program's are, compiles down to that register's own code.
uint8_t ReadDevice(uint16_t port) {
  if (port == kDisplayStatusPort) return ReadDisplayStatus();
  if ((port & ~7u) == kCom1Ports) return UartPortRead(0, port & 7u);
  if ((port & ~7u) == kCom2Ports) return UartPortRead(1, port & 7u);
  if ((port & ~1u) == kPicPorts) return PicPortRead(port & 1u);
  return 0xFF;
}

void WriteDevice(uint16_t port, uint8_t value) {
  if ((port & ~7u) == kCom1Ports) UartPortWrite(0, port & 7u, value);
  else if ((port & ~7u) == kCom2Ports) UartPortWrite(1, port & 7u, value);
  else if ((port & ~1u) == kPicPorts) PicPortWrite(port & 1u, value);
}

}  // namespace

void SetPortTracer(PortTracer t, void* context) {
  tracer = t;
  tracerContext = context;
  if (tracer)
    AccessHooks |= kHookTrace;
  else
    AccessHooks &= static_cast<uint8_t>(~kHookTrace);
}

uint8_t PortIn(uint16_t port) {
  const uint8_t value = ReadDevice(port & kPortMask);
  if (AccessHooks) AfterAccess({false, port, value});
  return value;
}

void PortOut(uint16_t port, uint8_t value) {
  WriteDevice(port & kPortMask, value);
  NoteActivity();
  if (AccessHooks) AfterAccess({true, port, value});
}
