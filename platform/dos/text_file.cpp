// The text-file layer: buffered reads and writes over POSIX descriptors,
// with the DOS end-of-file and line-end rules and DOS error codes.
//
// Files being written are tracked, so the scheduler can write out what has
// waited about a second while the program idles, and the exit path can
// complete them. A created file is written to a temporary file beside its
// target (".NAME.XXXXXX"), synced, given the old file's permissions and
// renamed over the target at the close; a failure anywhere before the
// rename removes the temporary file and leaves the old one as it was.
//
// "Read-only" follows DOS: a file nobody may write (no write permission
// bit) is read-only even for root, who may otherwise write anything.
//
// A file opened to append keeps its errors: where another file's failure
// stops the program (Fail), its failure closes it and is kept in it
// (FailOrKeep), and the function that met it returns.
#include "platform/dos/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/dos/dos_file_names.h"
#include "platform/dos/dos_internal.h"
#include "platform/dos/program_exit.h"
#include "platform/pc/clock.h"
#include "platform/pc/scheduler.h"

namespace {

constexpr uint64_t kFlushDelayMicros = 1000000;
constexpr int kMaxOpenFiles = 8;
TextFile* openFiles[kMaxOpenFiles];

// DOS run-time error codes.
constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kTooManyOpenFiles = 4;
constexpr int kAccessDenied = 5;
constexpr int kDiskReadError = 100;
constexpr int kDiskWriteError = 101;
constexpr int kFileNotOpen = 103;
constexpr int kNotOpenForInput = 104;
constexpr int kNotOpenForOutput = 105;

[[noreturn]] void Fail(const TextFile& file, int code, const char* doing, int error) {
  char what[200];
  std::snprintf(what, sizeof what, "%s %s: %s", doing, file.name, std::strerror(error));
  RunTimeError(code, what);
}

void Untrack(TextFile* file);

// A failure of a file that keeps its errors closes it, dropping what waits
// in its buffer, and wakes the program from an idle wait to see it; the
// failure of any other file stops the program.
void FailOrKeep(TextFile& file, int code, const char* doing, int error) {
  if (!file.keepsErrors) Fail(file, code, doing, error);
  if (file.fd >= 0) {
    Untrack(&file);
    ::close(file.fd);
    file.fd = -1;
  }
  file.mode = FileMode::Closed;
  file.used = 0;
  file.failure = {code, error};
  NoteActivity();
}

std::string FolderOf(const char* path) {
  const char* slash = std::strrchr(path, '/');
  if (!slash) return ".";
  if (slash == path) return "/";
  return std::string(path, static_cast<size_t>(slash - path));
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The DOS code for a failed open or create of `path`. A missing file in a
// folder that exists is "file not found", a missing folder "path not found".
int OpenErrorCode(int error, const char* path) {
  switch (error) {
    case ENOENT: return IsFolder(FolderOf(path)) ? kFileNotFound : kPathNotFound;
    case ENOTDIR: case ENAMETOOLONG: case ELOOP: return kPathNotFound;
    case EMFILE: case ENFILE: return kTooManyOpenFiles;
    default: return kAccessDenied;
  }
}

bool HasWriteBit(const struct stat& st) { return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0; }

// Whether the layer may write the existing file at `path`.
bool Writable(const char* path, const struct stat& st) {
  return HasWriteBit(st) && ::faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) == 0;
}

// Names the file and resolves its host path; the file is not open yet.
void Begin(TextFile& file, const char* name, bool keepsErrors = false) {
  FileClose(file);
  file = TextFile{};
  file.keepsErrors = keepsErrors;
  std::snprintf(file.name, sizeof file.name, "%s", name);
  std::string path = ResolveDosName(name);
  if (path.size() >= sizeof file.path) {
    FailOrKeep(file, kPathNotFound, "cannot open", ENAMETOOLONG);
    return;
  }
  std::memcpy(file.path, path.c_str(), path.size() + 1);
}

void Track(TextFile& file, int fd, FileMode mode) {
  for (auto& slot : openFiles)
    if (!slot) {
      slot = &file;
      file.fd = fd;
      file.mode = mode;
      return;
    }
  ::close(fd);
  if (mode == FileMode::Replace) ::unlink(file.tempPath);
  FailOrKeep(file, kTooManyOpenFiles, "cannot open", EMFILE);
}

void Untrack(TextFile* file) {
  for (auto& slot : openFiles)
    if (slot == file) slot = nullptr;
}

bool Writing(const TextFile& file) {
  return file.mode == FileMode::Append || file.mode == FileMode::Replace || file.mode == FileMode::Write;
}

// Writes all `count` bytes; 0, or the errno of the failure.
int WriteAll(int fd, const uint8_t* bytes, size_t count) {
  size_t done = 0;
  while (done < count) {
    ssize_t n = ::write(fd, bytes + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n == 0 ? ENOSPC : errno;
    done += static_cast<size_t>(n);
  }
  return 0;
}

// Writes what is buffered; 0, or the errno of the failure.
int Flush(TextFile& file) {
  if (int error = WriteAll(file.fd, file.buffer, file.used)) return error;
  file.used = 0;
  return 0;
}

// Opens the file itself for writing: a device or a FIFO (which a rename
// would replace by a plain file), or a file to append to.
void OpenInPlace(TextFile& file, int flags, FileMode mode) {
  int fd = ::open(file.path, O_WRONLY | O_CLOEXEC | O_NOCTTY | flags, 0666);
  if (fd < 0) {
    FailOrKeep(file, OpenErrorCode(errno, file.path), "cannot create", errno);
    return;
  }
  Track(file, fd, mode);
}

mode_t NewFileMode() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// The mkostemp pattern of the new file that replaces `target`, beside it.
std::string ReplacementPattern(const char* target) {
  const char* base = std::strrchr(target, '/');
  std::string folder = base ? std::string(target, static_cast<size_t>(base - target + 1)) : "";
  return folder + "." + (base ? base + 1 : target) + ".XXXXXX";
}

// The new file gets the permissions (and, where allowed, the owner) of
// `old` when there is one.
void TakeOver(int fd, const struct stat* old) {
  if (old && (old->st_uid != ::geteuid() || old->st_gid != ::getegid())) {
    // Best effort: only root may give the file away; the group may work.
    if (::fchown(fd, old->st_uid, old->st_gid) != 0) {
    }
  }
  ::fchmod(fd, old ? (old->st_mode & 07777) : NewFileMode());
}

// Starts the new file beside `target`, taking over `old` when there is
// one. False with errno set when the folder takes no new file: one that
// refuses it, or one nobody may write (read-only, as a file without a
// write bit is, even for root).
bool StartReplacement(TextFile& file, const char* target, const struct stat* old) {
  std::string temp = ReplacementPattern(target);
  if (temp.size() >= sizeof file.tempPath || std::strlen(target) >= sizeof file.path) {
    errno = ENAMETOOLONG;
    return false;
  }
  struct stat folder;
  if (::stat(FolderOf(target).c_str(), &folder) == 0 && !HasWriteBit(folder)) {
    errno = EACCES;
    return false;
  }
  std::memcpy(file.tempPath, temp.c_str(), temp.size() + 1);
  int fd = ::mkostemp(file.tempPath, O_CLOEXEC);
  if (fd < 0) return false;
  TakeOver(fd, old);
  std::memmove(file.path, target, std::strlen(target) + 1);
  Track(file, fd, FileMode::Replace);
  return true;
}

// The rename is durable once the folder is synced; failing that only
// weakens crash safety, the data are written, so it is not an error.
void SyncFolder(const char* path) {
  int fd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Where a whole-file replacement of `path` goes, or the DOS code that
// refuses it. `old` is filled when the file exists.
int ReplacementTarget(std::string& path, struct stat& old, bool& exists) {
  exists = ::stat(path.c_str(), &old) == 0;
  if (!exists) {
    if (errno != ENOENT) return OpenErrorCode(errno, path.c_str());
  } else {
    if (!S_ISREG(old.st_mode) || !Writable(path.c_str(), old)) return kAccessDenied;
    if (char* real = ::realpath(path.c_str(), nullptr)) {  // through a symlink to its file
      path = real;
      std::free(real);
    }
  }
  struct stat folder;
  if (::stat(FolderOf(path.c_str()).c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode)) return kPathNotFound;
  return HasWriteBit(folder) ? 0 : kAccessDenied;
}

// Replaces an existing regular file, or a symlink's target. Where no new
// file can be made beside it the create is refused, rather than the old
// file emptied and written in place, which a failed write would leave
// truncated.
void CreateOver(TextFile& file, const struct stat& st) {
  if (!Writable(file.path, st)) Fail(file, kAccessDenied, "cannot create", EACCES);
  char* target = ::realpath(file.path, nullptr);
  bool started = target && StartReplacement(file, target, &st);
  int error = errno;
  std::free(target);
  if (!started) Fail(file, OpenErrorCode(error, file.path), "cannot create", error);
}

void RequireReading(TextFile& file) {
  if (file.mode == FileMode::Read) return;
  Fail(file, file.fd < 0 ? kFileNotOpen : kNotOpenForInput, "cannot read", EBADF);
}

void RequireWriting(TextFile& file) {
  if (Writing(file)) return;
  Fail(file, file.fd < 0 ? kFileNotOpen : kNotOpenForOutput, "cannot write", EBADF);
}

// Makes the next byte available in the buffer; false at the physical end.
bool Fill(TextFile& file) {
  if (file.next < file.used) return true;
  if (file.ended) return false;
  for (;;) {
    ssize_t n = ::read(file.fd, file.buffer, sizeof file.buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail(file, kDiskReadError, "cannot read", errno);
    file.used = static_cast<size_t>(n);
    file.next = 0;
    file.ended = n == 0;
    return n > 0;
  }
}

}  // namespace

void FileOpenRead(TextFile& file, const char* name) {
  Begin(file, name);
  int fd = ::open(file.path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) Fail(file, OpenErrorCode(errno, file.path), "cannot open", errno);
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    Fail(file, kAccessDenied, "cannot open", EISDIR);
  }
  Track(file, fd, FileMode::Read);
}

void FileCreate(TextFile& file, const char* name) {
  Begin(file, name);
  struct stat st;
  if (::stat(file.path, &st) == 0) {
    if (S_ISDIR(st.st_mode)) Fail(file, kAccessDenied, "cannot create", EISDIR);
    if (S_ISREG(st.st_mode))
      CreateOver(file, st);
    else
      OpenInPlace(file, O_TRUNC, FileMode::Write);
    return;
  }
  int error = errno;
  struct stat link;
  if (error == ENOENT && ::lstat(file.path, &link) == 0) {
    // A symlink to nothing: create its target, as opening through it would.
    OpenInPlace(file, O_CREAT | O_TRUNC, FileMode::Write);
    return;
  }
  if (error == ENOENT && StartReplacement(file, file.path, nullptr)) return;
  if (error == ENOENT) error = errno;
  Fail(file, OpenErrorCode(error, file.path), "cannot create", error);
}

bool FileOpenAppend(TextFile& file, const char* name) {
  Begin(file, name, true);
  if (FileFailed(file)) return false;
  struct stat st;
  struct stat folder;
  if (::stat(file.path, &st) == 0) {
    if (S_ISREG(st.st_mode) && !Writable(file.path, st)) FailOrKeep(file, kAccessDenied, "cannot open", EACCES);
  } else if (errno == ENOENT && ::stat(FolderOf(file.path).c_str(), &folder) == 0 && !HasWriteBit(folder)) {
    FailOrKeep(file, kAccessDenied, "cannot create", EACCES);  // read-only, even for root
  }
  if (!FileFailed(file)) OpenInPlace(file, O_APPEND | O_CREAT, FileMode::Append);
  return FileIsOpen(file);
}

uint8_t FileReadByte(TextFile& file) {
  RequireReading(file);
  return Fill(file) ? file.buffer[file.next++] : kDosEndOfFile;
}

bool FileEof(TextFile& file) {
  RequireReading(file);
  return !Fill(file) || file.buffer[file.next] == kDosEndOfFile;
}

bool FileAtPhysicalEnd(TextFile& file) {
  RequireReading(file);
  return !Fill(file);
}

size_t FileReadLine(TextFile& file, uint8_t* text, size_t capacity) {
  RequireReading(file);
  size_t stored = 0;
  while (Fill(file)) {
    uint8_t byte = file.buffer[file.next];
    if (byte == kDosEndOfFile) break;  // not taken: later reads stop here too
    ++file.next;
    if (byte == '\r') {
      if (Fill(file) && file.buffer[file.next] == '\n') ++file.next;
      break;
    }
    if (stored < capacity) text[stored++] = byte;
  }
  return stored;
}

void FileWriteByte(TextFile& file, uint8_t byte) {
  if (FileFailed(file)) return;
  RequireWriting(file);
  if (file.used == sizeof file.buffer) {
    if (int error = Flush(file)) {
      FailOrKeep(file, kDiskWriteError, "cannot write", error);
      return;
    }
  }
  if (file.used == 0) file.dirtySince = NowMicros();
  file.buffer[file.used++] = byte;
}

void FileWrite(TextFile& file, const uint8_t* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) FileWriteByte(file, bytes[i]);
}

void FileWriteLineEnd(TextFile& file) {
  FileWriteByte(file, '\r');
  FileWriteByte(file, '\n');
}

void FileClose(TextFile& file) {
  if (file.fd < 0) return;
  Untrack(&file);
  const FileMode mode = file.mode;
  int error = Writing(file) ? Flush(file) : 0;
  if (!error && mode == FileMode::Replace && ::fsync(file.fd) != 0) error = errno;
  // Linux releases the descriptor even when close reports EINTR.
  if (::close(file.fd) != 0 && errno != EINTR && !error && Writing(file)) error = errno;
  file.fd = -1;
  file.mode = FileMode::Closed;
  if (mode == FileMode::Replace) {
    if (!error && ::rename(file.tempPath, file.path) != 0) error = errno;
    if (error)
      ::unlink(file.tempPath);
    else
      SyncFolder(file.path);
  }
  if (error) FailOrKeep(file, kDiskWriteError, "cannot write", error);
}

const char* FileFailureReason(const TextFile& file) {
  return FileFailed(file) ? std::strerror(file.failure.error) : "";
}

int FileReplaceWhole(const char* name, const uint8_t* bytes, size_t count) {
  std::string path = ResolveDosName(name);
  struct stat old;
  bool exists = false;
  if (path.empty() || path.size() >= kHostPathMax) return kPathNotFound;
  if (int code = ReplacementTarget(path, old, exists)) return code;
  std::string temp = ReplacementPattern(path.c_str());
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return OpenErrorCode(errno, path.c_str());
  TakeOver(fd, exists ? &old : nullptr);
  int error = WriteAll(fd, bytes, count);
  if (!error && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && errno != EINTR && !error) error = errno;
  if (!error && ::rename(temp.c_str(), path.c_str()) != 0) error = errno;
  if (error) {
    ::unlink(temp.c_str());
    return kDiskWriteError;
  }
  SyncFolder(path.c_str());
  return 0;
}

bool FileOpensForReadWrite(const char* name) {
  std::string path = ResolveDosName(name);
  struct stat st;
  if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  return Writable(path.c_str(), st) && ::faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS) == 0;
}

bool FileOpensForReading(const char* name) {
  std::string path = ResolveDosName(name);
  struct stat st;
  if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  return ::faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS) == 0;
}

uint64_t FilesFlushDeadline() {
  uint64_t deadline = UINT64_MAX;
  for (TextFile* f : openFiles)
    if (f && Writing(*f) && f->used > 0 && f->dirtySince + kFlushDelayMicros < deadline)
      deadline = f->dirtySince + kFlushDelayMicros;
  return deadline;
}

void FilesFlushDue(uint64_t nowMicros) {
  for (TextFile* f : openFiles)
    if (f && Writing(*f) && f->used > 0 && nowMicros >= f->dirtySince + kFlushDelayMicros)
      if (int error = Flush(*f)) FailOrKeep(*f, kDiskWriteError, "cannot write", error);
}

// On the way out, reporting nothing more (the program is already
// stopping): appended data are written, a file being replaced is dropped
// so the old one stays whole.
void FilesCloseAll() {
  for (TextFile*& f : openFiles) {
    if (!f) continue;
    TextFile* file = f;
    f = nullptr;
    if (file->mode == FileMode::Append || file->mode == FileMode::Write) Flush(*file);
    ::close(file->fd);
    if (file->mode == FileMode::Replace) ::unlink(file->tempPath);
    file->fd = -1;
    file->mode = FileMode::Closed;
  }
}
