// The colour adapter's display status port 3DAh. Bit 0 (display enable /
// horizontal retrace) alternates on every read, so retrace waits finish at
// once; there is no snow to avoid on a terminal.
#pragma once
constexpr unsigned kDisplayStatusPort = 0x3DA;
void AttachDisplayStatus();
