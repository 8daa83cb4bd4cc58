#include "platform/pc/machine.h"

#include <cstring>

#include "platform/pc/bios_video.h"
#include "platform/pc/display_status.h"
#include "platform/pc/input_map.h"
#include "platform/pc/pic8259.h"
#include "platform/pc/port_io.h"
#include "platform/pc/scheduler_internal.h"
#include "platform/pc/uart8250.h"
#include "platform/pc/video_memory.h"

namespace {

// A screen as DOS leaves it: blanks in light grey on black.
void BlankSegment(uint8_t* segment) {
  for (unsigned i = 0; i < kVideoSegmentBytes; i += 2) {
    segment[i] = ' ';
    segment[i + 1] = 0x07;
  }
}

}  // namespace

void MachineReset(Host& host, bool mono) {
  InstallHost(&host);
  SetPortTracer(nullptr, nullptr);
  ResetInterrupts();
  ResetScheduler();
  ResetSpeaker();
  BlankSegment(Video.colour);
  BlankSegment(Video.mono);
  Video.biosVideoMode = mono ? kMonoTextMode : kColourTextMode;
  ++Video.writeCount;
  Cursor = mono ? HardwareCursor{12, 13, 0, 0} : HardwareCursor{6, 7, 0, 0};
  ResetDisplayStatus();
  PicReset();
  // The BIOS leaves the serial IRQs (3 and 4) and the unused lines masked
  // until a program unmasks them.
  PortOut(0x21, 0xB8);
  UartsReset();
  UartSetLineTiming(true);
  LineFeedIsNewLine = false;
  for (int i = 0; i < 2; ++i) UartSetBackend(i, &host.Line(i));
}
