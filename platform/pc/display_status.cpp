#include "platform/pc/display_status.h"

namespace {

// Bit 0 of the last value read; a flag and not a count of reads, so that a
// read is one store: the retrace waits make two reads for every cell.
bool retrace = false;

}  // namespace

// Bit 0 alternates on every read: each retrace wait ends after one read.
uint8_t ReadDisplayStatus() {
  retrace = !retrace;
  return retrace;
}

void ResetDisplayStatus() { retrace = false; }
