// The colour adapter's display status port 3DAh. Bit 0 (display enable /
// horizontal retrace) alternates on every read, so retrace waits finish at
// once; there is no snow to avoid on a terminal.
#pragma once
#include <cstdint>
constexpr unsigned kDisplayStatusPort = 0x3DA;
// Machine reset: the next read starts a retrace.
void ResetDisplayStatus();
// The port's value, as PortIn reads it; writes to the port are ignored.
uint8_t ReadDisplayStatus();
