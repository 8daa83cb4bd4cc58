#include "platform/display_status.h"

#include "platform/port_io.h"

namespace {

unsigned reads = 0;

// Bit 0 alternates on every read: each retrace wait ends after one read.
uint8_t ReadStatus(void*, uint16_t) { return static_cast<uint8_t>(++reads & 1); }
void IgnoreWrite(void*, uint16_t, uint8_t) {}

}  // namespace

void AttachDisplayStatus() {
  reads = 0;
  AttachPortDevice(kDisplayStatusPort, kDisplayStatusPort, {ReadStatus, IgnoreWrite, nullptr});
}
