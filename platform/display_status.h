// The colour adapter's display status port 3DAh. Bit 0 (display enable /
// horizontal retrace) alternates on every read, so retrace waits finish at
// once; there is no snow to avoid on a terminal.
#pragma once
#include <cstdint>
constexpr unsigned kDisplayStatusPort = 0x3DA;
void AttachDisplayStatus();
// The port's value; PortIn calls it directly, since the retrace waits read
// it several times for every cell written.
uint8_t ReadDisplayStatus();
