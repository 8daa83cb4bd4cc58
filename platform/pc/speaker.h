// The PC speaker. On a terminal a tone is the terminal bell, rung when a
// tone starts; tests read the tone events with their times.
#pragma once
#include <cstdint>
void SpeakerTone(uint16_t hz);
void SpeakerOff();
