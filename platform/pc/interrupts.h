// The CPU's interrupt flag and interrupt vector table.
//
// IRQs are delivered synchronously at interrupt points (EnableInterrupts,
// port I/O, keyboard tests and reads, waits), only while the flag is set and
// only as the virtual 8259 allows. Delivery clears the flag, marks the IRQ in
// service, calls the handler in the vector table and restores the flag, as
// the hardware's interrupt entry and IRET do. A handler ends the interrupt
// itself with OUT 20h,20h.
#pragma once
#include <cstdint>

using InterruptHandler = void (*)();

void DisableInterrupts();
void EnableInterrupts();  // sets the flag and delivers what is pending
bool InterruptsEnabled();

// DOS INT 21h functions 35h and 25h.
InterruptHandler GetInterruptVector(uint8_t vector);
void SetInterruptVector(uint8_t vector, InterruptHandler handler);

// Called by the 8259 model when its deliverable state may have changed.
void NoteIrqStateChanged();
// Delivers pending IRQs when the flag is set. Cheap when nothing is pending.
void InterruptPoint();
