// The wait that keeps a colour graphics adapter from showing snow: video
// memory is touched only at the start of a horizontal retrace.
#include "platform/display_status.h"
#include "platform/port_io.h"
#include "screen/screen_internal.h"

void WaitForRetrace() {
  while (PortIn(kDisplayStatusPort) & 0x01) {
  }  // a retrace is in progress: let it end
  while (!(PortIn(kDisplayStatusPort) & 0x01)) {
  }  // until the next one begins
}
