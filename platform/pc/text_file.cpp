/*
 * Gathers bytes for append-only files in each TextFile's buffer and writes them out when a byte
 * finds the buffer full, when the oldest byte has waited long enough, or at close. Opening enters
 * the file in a shared table, through which the deadline query, timed flush and final close reach
 * it. Failures end in RunTimeError, except in the final close.
 */
#include "platform/text_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/clock.h"
#include "platform/program_exit.h"
#include "platform/pc/scheduler_internal.h"

namespace {

constexpr uint64_t kFlushDelayMicros = 1000000;
constexpr int kMaxOpenFiles = 8;
TextFile* openFiles[kMaxOpenFiles];

int DosCodeFor(int error) {
  switch (error) {
    case ENOENT: return 2;
    case ENOTDIR: return 3;
    case EACCES: case EPERM: case EROFS: case EISDIR: return 5;
    case EMFILE: case ENFILE: return 4;
    default: return 101;
  }
}

[[noreturn]] void Fail(const TextFile& file, int code, const char* doing) {
  char what[200];
  std::snprintf(what, sizeof what, "%s %s: %s", doing, file.name, std::strerror(errno));
  RunTimeError(code, what);
}

void Track(TextFile* file) {
  for (auto& slot : openFiles)
    if (!slot) {
      slot = file;
      return;
    }
}

void Untrack(TextFile* file) {
  for (auto& slot : openFiles)
    if (slot == file) slot = nullptr;
}

// Writes what is buffered; false with errno set on an I/O error.
bool Flush(TextFile& file) {
  size_t done = 0;
  while (done < file.used) {
    // A write may take only part of the bytes, so the loop goes on from `done`.
    ssize_t n = ::write(file.fd, file.buffer + done, file.used - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of zero bytes sets no errno, so one is supplied for Fail's message.
      if (n == 0) errno = ENOSPC;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  file.used = 0;
  return true;
}

}  // namespace

void FileOpenAppend(TextFile& file, const char* name) {
  std::snprintf(file.name, sizeof file.name, "%s", name);
  file.fd = ::open(name, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (file.fd < 0) Fail(file, DosCodeFor(errno), "cannot open");
  file.used = 0;
  Track(&file);
}

void FileWriteByte(TextFile& file, uint8_t byte) {
  if (file.used == sizeof file.buffer && !Flush(file)) Fail(file, 101, "cannot write");
  // Only the first byte into an empty buffer sets the time, so steady writing cannot put off the
  // flush: a byte at 5000000 is due at 6000000, whatever follows it.
  if (file.used == 0) file.dirtySince = NowMicros();
  file.buffer[file.used++] = byte;
}

void FileClose(TextFile& file) {
  if (file.fd < 0) return;
  Untrack(&file);
  bool ok = Flush(file);
  int fd = file.fd;
  // The negative descriptor makes a second close return at once.
  file.fd = -1;
  if (::close(fd) != 0 && ok) ok = false;
  if (!ok) Fail(file, 101, "cannot write");
}

uint64_t FilesFlushDeadline() {
  uint64_t deadline = UINT64_MAX;
  for (TextFile* f : openFiles)
    if (f && f->used > 0 && f->dirtySince + kFlushDelayMicros < deadline)
      deadline = f->dirtySince + kFlushDelayMicros;
  // UINT64_MAX means that no tracked file has bytes waiting.
  return deadline;
}

void FilesFlushDue(uint64_t nowMicros) {
  for (TextFile* f : openFiles)
    if (f && f->used > 0 && nowMicros >= f->dirtySince + kFlushDelayMicros && !Flush(*f))
      Fail(*f, 101, "cannot write");
}

// On the way out: write what is buffered and close, reporting nothing more
// (the program is already stopping).
void FilesCloseAll() {
  for (TextFile*& f : openFiles) {
    if (!f) continue;
    TextFile* file = f;
    f = nullptr;
    Flush(*file);
    ::close(file->fd);
    file->fd = -1;
  }
}
