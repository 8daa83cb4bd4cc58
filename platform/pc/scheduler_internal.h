// Resets of the platform's own state, for MachineReset.
#pragma once
void ResetInterrupts();
void ResetScheduler();
void ResetSpeaker();
// A tone began: the host rings it with the next drawing, so one is due.
void NoteToneStarted();
// Deadline of the file layer's delayed flush (UINT64_MAX: none), and the
// flush itself, run while the program idles.
uint64_t FilesFlushDeadline();
void FilesFlushDue(uint64_t nowMicros);
void FilesCloseAll();
