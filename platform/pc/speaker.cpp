/*
 * Forwards tones to the host and remembers the last one, so a repeated SpeakerOff sends nothing.
 */
#include "platform/pc/speaker.h"

#include "platform/pc/host.h"
#include "platform/pc/scheduler_internal.h"

namespace {
uint16_t sounding = 0;
}

void SpeakerTone(uint16_t hz) {
  sounding = hz;
  CurrentHost().Tone(hz);
  if (hz != 0) NoteToneStarted();
}

void SpeakerOff() {
  if (sounding == 0) return;
  sounding = 0;
  CurrentHost().Tone(0);
}

// Sends the host no Tone(0), even mid-tone.
void ResetSpeaker() { sounding = 0; }
