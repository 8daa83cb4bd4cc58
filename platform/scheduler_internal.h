// Resets of the platform's own state, for MachineReset.
#pragma once
void ResetInterrupts();
void ResetScheduler();
void ResetSpeaker();
// Deadline of the file layer's delayed flush (UINT64_MAX: none), and the
// flush itself, run while the program idles.
uint64_t FilesFlushDeadline();
void FilesFlushDue(uint64_t nowMicros);
void FilesCloseAll();
