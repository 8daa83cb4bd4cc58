// Resets of the platform's own state, for MachineReset.
#pragma once
void ResetInterrupts();
void ResetScheduler();
void ResetSpeaker();
// A tone began: the host rings it with the next drawing, so one is due.
void NoteToneStarted();
