// Inside the DOS services: what one of them gives the others.
#pragma once
#include <cstdint>

// Deadline of the file layer's delayed flush (UINT64_MAX: none), and the
// flush itself, run while the program idles.
uint64_t FilesFlushDeadline();
void FilesFlushDue(uint64_t nowMicros);
// On the way out: appended data written, files being replaced dropped.
void FilesCloseAll();
