// The virtual 8259: the PC's single interrupt controller, IRQ0-7, fixed
// priority (IRQ0 highest), edge-triggered requests.
//
// Request latching. A rising interrupt output latches the IRQ's bit in IRR.
// A level that stays high latches nothing more: after the end-of-interrupt a
// device must drop and raise its output again to be heard, exactly as on a
// PC, where an 8250 that keeps INTR high through the EOI (data still ready)
// is not served again. The 8250 model lowers INTR when RBR is read and
// raises it for the next byte, so a handler that reads RBR loses nothing.
// A level that falls before the CPU takes the request withdraws it; the real
// chip would answer such a request with a spurious IRQ7, which no program
// here expects, so the request simply goes away.
//
// Port 20h takes OCW2 (non-specific and specific EOI; the rotate variants
// end the interrupt the same way, without rotating) and OCW3 (which
// register port 20h reads: IRR by default, or ISR). Port 21h reads and
// writes IMR. An initialization sequence (ICW1 on port 20h, then ICW2-4 on
// port 21h) clears the controller and is otherwise accepted and ignored:
// the PC's vector base (08h) and wiring are fixed.
#include "platform/pc/pic8259.h"

#include <bit>

#include "platform/pc/interrupts.h"

namespace {

// Port 20h command bytes.
constexpr uint8_t kIcw1 = 0x10;         // bit 4: start of initialization
constexpr uint8_t kIcw1NeedIcw4 = 0x01;
constexpr uint8_t kIcw1Single = 0x02;   // no ICW3 (no cascade)
constexpr uint8_t kOcw3 = 0x08;         // bit 3 (with bit 4 clear): OCW3
constexpr uint8_t kOcw3ReadRegister = 0x02;
constexpr uint8_t kOcw3ReadIsr = 0x01;
constexpr uint8_t kOcw2Eoi = 0x20;
constexpr uint8_t kOcw2Specific = 0x40;
constexpr uint8_t kOcw2LevelMask = 0x07;

struct Pic8259 {
  uint8_t imr = 0;
  uint8_t irr = 0;
  uint8_t isr = 0;
  uint8_t levels = 0;    // the devices' interrupt outputs, one bit per IRQ
  bool readIsr = false;  // OCW3: port 20h reads ISR in place of IRR
  // ICWs still expected on port 21h after an ICW1.
  bool expectIcw2 = false;
  bool expectIcw3 = false;
  bool expectIcw4 = false;
};

Pic8259 pic;

// The highest-priority (lowest-numbered) IRQ in `bits`, or -1.
int HighestPriority(uint8_t bits) { return bits ? std::countr_zero(bits) : -1; }

void EndOfInterrupt(int irq) {
  if (irq < 0) return;
  pic.isr = static_cast<uint8_t>(pic.isr & ~(1u << irq));
}

void WriteCommand(uint8_t value) {
  if (value & kIcw1) {
    // Initialization clears the mask, requests and in-service bits; a
    // device whose output is high must drop and raise it to be heard.
    pic.imr = pic.irr = pic.isr = 0;
    pic.readIsr = false;
    pic.expectIcw2 = true;
    pic.expectIcw3 = !(value & kIcw1Single);
    pic.expectIcw4 = value & kIcw1NeedIcw4;
  } else if (value & kOcw3) {
    if (value & kOcw3ReadRegister) pic.readIsr = value & kOcw3ReadIsr;
  } else if (value & kOcw2Eoi) {
    if (value & kOcw2Specific)
      EndOfInterrupt(value & kOcw2LevelMask);
    else
      EndOfInterrupt(HighestPriority(pic.isr));
  }
  // Priority rotation and the automatic-EOI commands are not modelled.
}

void WriteData(uint8_t value) {
  if (pic.expectIcw2) {
    pic.expectIcw2 = false;  // vector base: fixed at 08h on the PC
  } else if (pic.expectIcw3) {
    pic.expectIcw3 = false;
  } else if (pic.expectIcw4) {
    pic.expectIcw4 = false;
  } else {
    pic.imr = value;
  }
}

}  // namespace

uint8_t PicPortRead(uint16_t offset) {
  if (offset == 0) return pic.readIsr ? pic.isr : pic.irr;
  return pic.imr;
}

void PicPortWrite(uint16_t offset, uint8_t value) {
  if (offset == 0)
    WriteCommand(value);
  else
    WriteData(value);
  NoteIrqStateChanged();
}

void PicReset() {
  pic = Pic8259{};
  NoteIrqStateChanged();
}

void PicSetIrqLevel(int irq, bool level) {
  if (irq < 0 || irq > 7) return;
  const uint8_t bit = static_cast<uint8_t>(1u << irq);
  const bool wasHigh = pic.levels & bit;
  if (level == wasHigh) return;
  if (level) {
    pic.levels |= bit;
    pic.irr |= bit;
  } else {
    pic.levels = static_cast<uint8_t>(pic.levels & ~bit);
    pic.irr = static_cast<uint8_t>(pic.irr & ~bit);
  }
  NoteIrqStateChanged();
}

int PicDeliverableIrq() {
  const int request = HighestPriority(static_cast<uint8_t>(pic.irr & ~pic.imr));
  if (request < 0) return -1;
  const int inService = HighestPriority(pic.isr);
  if (inService >= 0 && inService <= request) return -1;
  return request;
}

void PicAcknowledge(int irq) {
  if (irq < 0 || irq > 7) return;
  const uint8_t bit = static_cast<uint8_t>(1u << irq);
  pic.irr = static_cast<uint8_t>(pic.irr & ~bit);
  pic.isr |= bit;
  NoteIrqStateChanged();
}

uint8_t PicImr() { return pic.imr; }
uint8_t PicIsr() { return pic.isr; }
uint8_t PicIrr() { return pic.irr; }
