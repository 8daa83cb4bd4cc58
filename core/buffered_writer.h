// A buffered output file: bytes collect in Buffer and go to the file when
// the buffer fills, on an explicit flush and when the file is closed.
#pragma once
#include <cstdint>

constexpr uint16_t kWriterBufferSize = 4096;

struct BufferedWriter {
  uint8_t Open;     // 1 while Handle is a file open for writing
  int Handle;       // the host's file descriptor while open
  uint16_t Count;   // bytes waiting in Buffer
  uint8_t Buffer[kWriterBufferSize];
};
