// The DOS text-file layer on POSIX files: buffered output that reaches the
// disk within about a second while the program idles and in full when the
// file is closed or the program stops. An I/O error stops the program with
// "Runtime error N" (RunTimeError), N a DOS code: 2 file not found, 3 path
// not found, 5 access denied, 101 disk write error.
#pragma once
#include <cstddef>
#include <cstdint>

struct TextFile {
  int fd = -1;
  size_t used = 0;            // bytes waiting in buffer
  uint64_t dirtySince = 0;    // when the oldest waiting byte was written
  char name[96] = {};
  uint8_t buffer[4096];
};

// Opens for appending, creating the file when it does not exist.
void FileOpenAppend(TextFile& file, const char* name);
void FileWriteByte(TextFile& file, uint8_t byte);
void FileClose(TextFile& file);
inline bool FileIsOpen(const TextFile& file) { return file.fd >= 0; }
