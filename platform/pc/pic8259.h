// The virtual 8259 interrupt controller at ports 20h (command) and 21h
// (IMR), as wired in the PC: IRQ0-7 on vectors 08h-0Fh, fixed priority with
// IRQ0 highest, edge-triggered requests, non-specific EOI (20h to port 20h)
// clearing the highest-priority in-service bit.
#pragma once
#include <cstdint>

void PicReset();  // IMR, IRR and ISR clear
// Port 20h (offset 0) and 21h (offset 1), as PortIn and PortOut decode them.
uint8_t PicPortRead(uint16_t offset);
void PicPortWrite(uint16_t offset, uint8_t value);
// A device's interrupt output. A rising level latches the request in IRR.
void PicSetIrqLevel(int irq, bool level);
// The IRQ that would be delivered now (ignoring the CPU's flag), or -1: the
// highest-priority request that is unmasked and has no equal or higher
// priority IRQ in service.
int PicDeliverableIrq();
// The CPU takes the IRQ: its request is cleared and it is marked in service.
void PicAcknowledge(int irq);
uint8_t PicImr();
uint8_t PicIsr();
uint8_t PicIrr();
constexpr uint8_t kPicVectorBase = 0x08;
