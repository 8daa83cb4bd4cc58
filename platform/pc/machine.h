// The virtual PC as a whole: reset and wiring of the devices to a host.
#pragma once
#include "host.h"

// Resets the CPU flag, vector table, 8259, UARTs, video memory (mode byte
// from `mono`), cursor, keyboard queue and input map, and wires both UARTs
// to the host's lines. Tests call it before each case, then StartDos.
void MachineReset(Host& host, bool mono);
