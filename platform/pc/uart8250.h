// The two virtual 8250 UARTs, COM1 at 3F8h-3FFh on IRQ4 and COM2 at
// 2F8h-2FFh on IRQ3, each carried to a host LineBackend: line format and
// modem lines go to the host line; received bytes come from it one at a time
// into the one-byte RBR; bytes written to THR go out to it.
#pragma once
#include <cstdint>

#include "line_backend.h"

// Resets both UARTs to the 8250's power-on values.
void UartsReset();
// A register of UART `index` (0 COM1, 1 COM2), `offset` 0-7 from its base,
// as PortIn and PortOut decode the ports.
uint8_t UartPortRead(int index, uint16_t offset);
void UartPortWrite(int index, uint16_t offset, uint8_t value);
// The host line behind a UART (nullptr: nothing connected).
void UartSetBackend(int index, LineBackend* backend);
// Line timing for backends not timed by hardware; on by default
// (PORTLUX_LINE_TIMING=off turns it off).
void UartSetLineTiming(bool on);
// Whether the program's DTR bit raises DTR on the host lines; on by
// default (--no-dtr, PORTLUX_DTR=off: boards that reset on DTR). The
// user's DTR command after the prefix raises it either way.
void UartSetProgramDtr(bool on);

// Scheduler hooks. `pollPoint` is true at keyboard tests and reads and at
// waits: untimed lines deliver at most one byte per poll point, so a program
// that shows a byte per keyboard test never overruns its receive ring.
void UartsService(uint64_t nowMicros, bool pollPoint);
// The cheap part of UartsService for a program's poll point in a busy loop:
// received bytes and pending output only (modem inputs wait for the next
// full service). `nowMicros` may be a little old there.
void UartsPollPoint(uint64_t nowMicros);
// Writes the bytes gathered for the host lines since the last write: before
// the program sleeps and before it ends (UartsService does it as well).
void UartsWriteGathered(uint64_t nowMicros);
// Earliest time the UARTs need service without an fd event, or UINT64_MAX.
uint64_t UartsNextEventMicros();
// What the host should wake the program for, as Host::Sleep's lineInterest:
// input for a UART that has taken in all it read from its line (never while
// it still holds staged bytes, so a readable fd cannot make the loop spin),
// output while transmitted bytes wait for the host line to take them.
unsigned UartsLineInterest();
// The program has the port open, so its host line is held.
bool UartLineHeld(int index);

// The user's commands to the lines the program holds, over what the
// program set: a break until `untilMicros`; DTR toggled, until the program
// next switches DTR itself; RTS toggled, for the rest of the run.
void UartsHostBreak(uint64_t untilMicros);
void UartsHostToggleDtr();
void UartsHostToggleRts();
