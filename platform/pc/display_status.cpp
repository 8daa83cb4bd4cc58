#include "platform/display_status.h"

#include "platform/port_io.h"

namespace {

unsigned reads = 0;

uint8_t ReadStatus(void*, uint16_t) { return ReadDisplayStatus(); }
void IgnoreWrite(void*, uint16_t, uint8_t) {}

}  // namespace

// Bit 0 alternates on every read: each retrace wait ends after one read.
uint8_t ReadDisplayStatus() { return static_cast<uint8_t>(++reads & 1); }

void AttachDisplayStatus() {
  reads = 0;
  AttachPortDevice(kDisplayStatusPort, kDisplayStatusPort, {ReadStatus, IgnoreWrite, nullptr});
}
