// The text-file layer: buffered reads and writes over POSIX descriptors,
// with the DOS end-of-file and line-end rules and DOS error codes.
//
// Files being written are tracked, so the scheduler can write out what has
// waited about a second while the program idles, and the exit path can
// complete them.
//
// A save (FileCreate, FileReplaceWhole) reaches its file in one of these
// ways (PlanSave):
// - a new file, or an old one that a rename keeps as it was: the folder
//   lets the user replace it, it has no other name (a hard link) and the
//   user owns it. The data go to a temporary file beside it
//   (".NAME.XXXXXX"), which is synced, given the old file's permissions and
//   group, and renamed over it; a failure anywhere before the rename
//   removes the temporary file and leaves the old one as it was.
// - any other old file (in a sticky folder as another user, in a folder
//   without a write bit, one with a second name, another user's file): it
//   is written over from its start and cut to the new length at the end,
//   so its owner, its permissions and its other names stay.
// - a device or a FIFO: written as it is. A FIFO that nobody reads is
//   refused (ENXIO, code 5), never waited for.
// - a symlink to nothing: its target is created through it.
// A temporary file is locked (flock) for its whole life. One left by a save
// that was killed before its rename is no longer locked (the kernel lets go
// of a dead process's locks, SIGKILL included), and the next save of that
// file removes it (RemoveLeftovers).
//
// Nothing here waits for good. Every descriptor is opened non-blocking; one
// that takes or gives nothing for now (a FIFO whose reader stopped) is
// waited for through the host, a break ends the wait and stops the program,
// and a second without progress is an I/O error. A read loop takes a break
// that came meanwhile at each buffer fill, so a long file never holds a
// Ctrl-Break back.
//
// "Read-only" follows DOS: a file nobody may write (no write permission
// bit) is read-only even for root, who may otherwise write anything.
//
// A file opened to append keeps its errors: where another file's failure
// stops the program (Fail), its failure closes it and is kept in it
// (FailOrKeep), and the function that met it returns.
#include "platform/dos/text_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/dos/dos_file_names.h"
#include "platform/dos/dos_internal.h"
#include "platform/dos/program_exit.h"
#include "platform/pc/clock.h"
#include "platform/pc/host.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/scheduler.h"

namespace {

constexpr uint64_t kFlushDelayMicros = 1000000;
constexpr int kMaxOpenFiles = 8;
// A temporary file of a save that was written to in the last seconds may
// belong to a writer that has made it and not yet locked it.
constexpr time_t kLeftoverAgeSeconds = 5;

// How long a descriptor that takes (or gives) nothing is waited for, and
// whether a break ends the wait: on the way out the program is stopping
// already, and what a stalled reader has no room for is let go sooner.
struct Patience {
  uint64_t micros;
  bool answerBreak;
};
constexpr Patience kWhileRunning{1000000, true};
constexpr Patience kOnTheWayOut{250000, false};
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

// The errno that stands for "a break came while waiting" between the
// functions here; no write or read reports it.
constexpr int kBreakCame = ECANCELED;

[[noreturn]] void Fail(const TextFile& file, int code, const char* doing, int error) {
  if (error == kBreakCame) ExitProgram(kBreakExitCode);
  char what[200];
  std::snprintf(what, sizeof what, "%s %s: %s", doing, file.name, std::strerror(error));
  RunTimeError(code, what);
}

void Untrack(TextFile* file);

// A failure of a file that keeps its errors closes it, dropping what waits
// in its buffer, and wakes the program from an idle wait to see it; the
// failure of any other file stops the program, and so does a break that
// ended a wait for any file.
void FailOrKeep(TextFile& file, int code, const char* doing, int error) {
  if (!file.keepsErrors || error == kBreakCame) Fail(file, code, doing, error);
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

// A break signal that came while the program is busy here (the break
// signals are let in only in the host's waits) stops it as Ctrl-Break does.
void StopOnBreak() {
  CurrentHost().TakePendingBreak();
  if (BreakPending()) ExitProgram(kBreakExitCode);
}

std::string FolderOf(const char* path) {
  const char* slash = std::strrchr(path, '/');
  if (!slash) return ".";
  if (slash == path) return "/";
  return std::string(path, static_cast<size_t>(slash - path));
}

const char* BaseOf(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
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

// A rename the folder refuses is access denied; anything else that keeps
// a new file from taking its place is a write error.
int RenameErrorCode(int error) {
  return error == EACCES || error == EPERM || error == EROFS ? kAccessDenied : kDiskWriteError;
}

bool HasWriteBit(const struct stat& st) { return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0; }

// Whether the layer may write the existing file at `path`.
bool Writable(const char* path, const struct stat& st) {
  return HasWriteBit(st) && ::faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) == 0;
}

// Names the file and resolves its host path (a DOS name, or one `asGiven`
// that is a host path already); the file is not open yet.
void Begin(TextFile& file, const char* name, bool keepsErrors = false, bool asGiven = false) {
  FileClose(file);
  file = TextFile{};
  file.keepsErrors = keepsErrors;
  std::snprintf(file.name, sizeof file.name, "%s", name);
  std::string path = asGiven ? std::string(name) : ResolveDosName(name);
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
  return file.mode == FileMode::Append || file.mode == FileMode::Replace || file.mode == FileMode::Write ||
         file.mode == FileMode::Overwrite;
}

// After EAGAIN on `fd`, which last moved at `since`: waits until it is
// ready for `events`. 0 to try again; EAGAIN when it has not moved for the
// patience's time; kBreakCame when a break came meanwhile.
int WaitUntilReady(int fd, short events, uint64_t since, Patience patience) {
  Host& host = CurrentHost();
  if (patience.answerBreak && BreakPending()) return kBreakCame;
  if (host.NowMicros() - since >= patience.micros) return EAGAIN;
  host.WaitForFile(fd, events, since + patience.micros);
  return patience.answerBreak && BreakPending() ? kBreakCame : 0;
}

// Writes `count` bytes, telling in `done` how many went; 0, or the errno of
// the failure.
int WriteAll(int fd, const uint8_t* bytes, size_t count, size_t& done, Patience patience) {
  done = 0;
  bool stalled = false;
  uint64_t since = 0;
  while (done < count) {
    ssize_t n = ::write(fd, bytes + done, count - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      stalled = false;
      continue;
    }
    if (n == 0) return ENOSPC;
    if (errno == EINTR) continue;
    if (errno != EAGAIN) return errno;
    if (!stalled) since = NowMicros();
    stalled = true;
    if (int error = WaitUntilReady(fd, POLLOUT, since, patience)) return error;
  }
  return 0;
}

// Writes what is buffered; 0, or the errno of the failure. What went out
// before a failure is not kept, so a later try (on the way out) writes
// only the rest; what a reader that stalled did not take is dropped, so
// the way out does not wait for it again.
int Flush(TextFile& file, Patience patience = kWhileRunning) {
  size_t done = 0;
  const int error = WriteAll(file.fd, file.buffer, file.used, done, patience);
  if (error == EAGAIN) done = file.used;
  std::memmove(file.buffer, file.buffer + done, file.used - done);
  file.used -= done;
  return error;
}

// Opens the file itself for writing: a device or a FIFO (which a rename
// would replace by a plain file), a file to append to, or one to write
// over. Non-blocking, so that a FIFO nobody reads is refused at once.
void OpenInPlace(TextFile& file, int flags, FileMode mode) {
  int fd = ::open(file.path, O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | flags, 0666);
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
  const char* base = BaseOf(target);
  return std::string(target, static_cast<size_t>(base - target)) + "." + base + ".XXXXXX";
}

// Whether `name` is a temporary file that a save of `base` makes: "." base
// "." and the six letters or digits of mkostemp.
bool IsReplacementOf(const char* name, const std::string& base) {
  const size_t length = std::strlen(name);
  if (length != base.size() + 8 || name[0] != '.' || base.compare(0, base.size(), name + 1, base.size()) != 0 ||
      name[base.size() + 1] != '.')
    return false;
  for (size_t i = base.size() + 2; i < length; ++i)
    if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
  return true;
}

// Removes the temporary files beside `target` that saves of it left when
// they were killed before their rename: only the user's own, and only
// those nobody writes. A writer locks its file from just after making it
// until it has renamed it, and a dead writer's lock is gone, so a file
// whose lock can be taken has no live writer; only the moment between
// making and locking is not covered by the lock, and a file changed in
// the last seconds is left for that.
void RemoveLeftovers(const char* target) {
  const std::string base = BaseOf(target);
  DIR* folder = ::opendir(FolderOf(target).c_str());
  if (!folder) return;
  const int folderFd = ::dirfd(folder);
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  while (const dirent* entry = ::readdir(folder)) {
    if (!IsReplacementOf(entry->d_name, base)) continue;
    const int fd = ::openat(folderFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st, named;
    // The name is removed only while it still names the file looked at.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
        st.st_mtim.tv_sec + kLeftoverAgeSeconds <= now.tv_sec && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::fstatat(folderFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == st.st_dev &&
        named.st_ino == st.st_ino)
      ::unlinkat(folderFd, entry->d_name, 0);
    ::close(fd);
  }
  ::closedir(folder);
}

// Makes the new file beside `target` and locks it for its life. -1 with
// errno set when it cannot be made.
int MakeReplacement(std::string& temp, const char* target) {
  temp = ReplacementPattern(target);
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd >= 0) ::flock(fd, LOCK_EX | LOCK_NB);  // a new file: nobody else holds it
  return fd;
}

// Gives the new file the permissions of `old` (for a new name the usual
// ones) and its group. False when the group cannot be kept: the rename
// would change the file, so it is written in place instead.
bool TakeOver(int fd, const struct stat* old) {
  struct stat made;
  if (old && ::fstat(fd, &made) == 0 && made.st_gid != old->st_gid &&
      ::fchown(fd, static_cast<uid_t>(-1), old->st_gid) != 0)
    return false;
  ::fchmod(fd, old ? (old->st_mode & 07777) : NewFileMode());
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

// How a save reaches its file (see the top of this file).
enum class SaveWay : uint8_t {
  NewName,      // no file yet: a new one beside, renamed into place
  Replace,      // a new one beside takes the old one's place in one rename
  InPlace,      // the old file itself is written over and cut to length
  AsItIs,       // a device or a FIFO
  ThroughLink,  // a symlink to nothing: its target is created
};

struct SavePlan {
  SaveWay way = SaveWay::NewName;
  int code = 0;        // the DOS code that refuses the save; 0: it goes on
  int error = 0;       // the errno behind the code
  std::string target;  // the file written (a symlink's own file)
  struct stat old{};   // Replace, InPlace: the file as it was
};

SavePlan Refused(SavePlan plan, int code, int error) {
  plan.code = code;
  plan.error = error;
  return plan;
}

// A rename keeps the old file as it was only where the folder lets the
// user replace it (a folder without a write bit is read-only, even for
// root), the file has no other name that would keep the old text, and the
// user owns it, as the new file would be the user's.
bool RenameKeepsTheFile(const std::string& target, const struct stat& old) {
  const std::string folder = FolderOf(target.c_str());
  struct stat st;
  return old.st_nlink == 1 && old.st_uid == ::geteuid() && ::stat(folder.c_str(), &st) == 0 && HasWriteBit(st) &&
         ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

SavePlan PlanSave(const char* path) {
  SavePlan plan;
  plan.target = path;
  if (::stat(path, &plan.old) != 0) {
    const int error = errno;
    struct stat link;
    if (error == ENOENT && ::lstat(path, &link) == 0) {
      plan.way = SaveWay::ThroughLink;
      return plan;
    }
    if (error != ENOENT) return Refused(plan, OpenErrorCode(error, path), error);
    // A new name: its folder must exist and take a new file.
    struct stat folder;
    if (::stat(FolderOf(path).c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode))
      return Refused(plan, kPathNotFound, ENOENT);
    if (!HasWriteBit(folder)) return Refused(plan, kAccessDenied, EACCES);
    return plan;
  }
  if (S_ISDIR(plan.old.st_mode)) return Refused(plan, kAccessDenied, EISDIR);
  if (!S_ISREG(plan.old.st_mode)) {
    plan.way = SaveWay::AsItIs;
    return plan;
  }
  if (!Writable(path, plan.old)) return Refused(plan, kAccessDenied, EACCES);
  if (char* real = ::realpath(path, nullptr)) {  // through a symlink to its file
    plan.target = real;
    std::free(real);
  }
  plan.way = RenameKeepsTheFile(plan.target, plan.old) ? SaveWay::Replace : SaveWay::InPlace;
  return plan;
}

// Starts the new file beside plan.target, taking over the old one for a
// replacement. False with errno set when none can be made that keeps the
// old file as it was.
bool StartReplacement(TextFile& file, const SavePlan& plan) {
  std::string temp;
  if (plan.target.size() >= sizeof file.path || plan.target.size() + 8 >= sizeof file.tempPath) {
    errno = ENAMETOOLONG;
    return false;
  }
  const int fd = MakeReplacement(temp, plan.target.c_str());
  if (fd < 0) return false;
  if (!TakeOver(fd, plan.way == SaveWay::Replace ? &plan.old : nullptr)) {
    ::close(fd);
    ::unlink(temp.c_str());
    errno = EPERM;
    return false;
  }
  std::memcpy(file.tempPath, temp.c_str(), temp.size() + 1);
  std::memcpy(file.path, plan.target.c_str(), plan.target.size() + 1);
  Track(file, fd, FileMode::Replace);
  return true;
}

// Completes a file whose data are all written: a replacement is synced
// and renamed over the old file, a file written over is cut to its new
// length. 0, or the errno of the failure with its DOS code in `code`.
int Complete(TextFile& file, int& code) {
  code = kDiskWriteError;
  if (file.mode == FileMode::Overwrite) {
    const off_t end = ::lseek(file.fd, 0, SEEK_CUR);
    if (end < 0 || ::ftruncate(file.fd, end) != 0 || ::fsync(file.fd) != 0) return errno;
  }
  if (file.mode == FileMode::Replace) {
    if (::fsync(file.fd) != 0) return errno;
    // Renamed while still open and locked: a save beside it never takes
    // it for a leftover.
    if (::rename(file.tempPath, file.path) != 0) {
      const int error = errno;
      code = RenameErrorCode(error);
      return error;
    }
  }
  return 0;
}

// FileReplaceWhole by a new file renamed over the old one (or into place).
// 0, a DOS code, or -1 when no new file could be made that keeps the old
// one as it was: then it is written in place.
int ReplaceWholeByRename(const SavePlan& plan, const uint8_t* bytes, size_t count) {
  std::string temp;
  const int fd = MakeReplacement(temp, plan.target.c_str());
  if (fd < 0) return plan.way == SaveWay::Replace ? -1 : OpenErrorCode(errno, plan.target.c_str());
  if (!TakeOver(fd, plan.way == SaveWay::Replace ? &plan.old : nullptr)) {
    ::close(fd);
    ::unlink(temp.c_str());
    return -1;
  }
  size_t done = 0;
  int error = WriteAll(fd, bytes, count, done, kWhileRunning);
  if (!error && ::fsync(fd) != 0) error = errno;
  int code = kDiskWriteError;
  if (!error && ::rename(temp.c_str(), plan.target.c_str()) != 0) {
    error = errno;
    code = RenameErrorCode(error);
  }
  ::close(fd);
  if (error) {
    ::unlink(temp.c_str());
    if (error == kBreakCame) ExitProgram(kBreakExitCode);
    return code;
  }
  SyncFolder(plan.target.c_str());
  return 0;
}

// FileReplaceWhole on the file itself: written over from its start and cut
// to length (or, with O_CREAT, a symlink's target created).
int ReplaceWholeInPlace(const char* path, int flags, const uint8_t* bytes, size_t count) {
  const int fd = ::open(path, O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | flags, 0666);
  if (fd < 0) return OpenErrorCode(errno, path);
  size_t done = 0;
  int error = WriteAll(fd, bytes, count, done, kWhileRunning);
  if (!error && ::ftruncate(fd, static_cast<off_t>(count)) != 0) error = errno;
  if (!error && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && errno != EINTR && !error) error = errno;
  if (error == kBreakCame) ExitProgram(kBreakExitCode);
  return error ? kDiskWriteError : 0;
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
// A break that came since the last fill is answered first.
bool Fill(TextFile& file) {
  if (file.next < file.used) return true;
  if (file.ended) return false;
  StopOnBreak();
  bool stalled = false;
  uint64_t since = 0;
  for (;;) {
    ssize_t n = ::read(file.fd, file.buffer, sizeof file.buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {  // a FIFO or a device with nothing yet
      if (!stalled) since = NowMicros();
      stalled = true;
      if (int error = WaitUntilReady(file.fd, POLLIN, since, kWhileRunning))
        Fail(file, kDiskReadError, "cannot read", error);
      continue;
    }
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
  // Non-blocking: opening a FIFO that nobody writes does not wait.
  int fd = ::open(file.path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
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
  const SavePlan plan = PlanSave(file.path);
  if (plan.code) Fail(file, plan.code, "cannot create", plan.error);
  RemoveLeftovers(plan.target.c_str());
  switch (plan.way) {
    case SaveWay::NewName:
      if (!StartReplacement(file, plan)) {
        const int error = errno;
        Fail(file, OpenErrorCode(error, file.path), "cannot create", error);
      }
      return;
    case SaveWay::Replace:
      if (StartReplacement(file, plan)) return;
      OpenInPlace(file, 0, FileMode::Overwrite);
      return;
    case SaveWay::InPlace: OpenInPlace(file, 0, FileMode::Overwrite); return;
    case SaveWay::AsItIs: OpenInPlace(file, O_TRUNC, FileMode::Write); return;
    case SaveWay::ThroughLink: OpenInPlace(file, O_CREAT | O_TRUNC, FileMode::Write); return;
  }
}

namespace {

bool OpenAppend(TextFile& file, const char* name, bool asGiven) {
  Begin(file, name, true, asGiven);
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

}  // namespace

bool FileOpenAppend(TextFile& file, const char* name) { return OpenAppend(file, name, false); }

bool FileOpenAppendAsGiven(TextFile& file, const char* hostPath) { return OpenAppend(file, hostPath, true); }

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
  if (Writing(file)) {
    // Still tracked until complete: a failure or a break on the way stops
    // the program (or, for a file that keeps its errors, closes it), and
    // the stop drops a new file as it drops any other.
    if (int error = Flush(file)) return FailOrKeep(file, kDiskWriteError, "cannot write", error);
    int code = kDiskWriteError;
    if (int error = Complete(file, code)) return FailOrKeep(file, code, "cannot write", error);
  }
  Untrack(&file);
  const bool writing = Writing(file);
  const bool replaced = file.mode == FileMode::Replace;
  // Linux releases the descriptor even when close reports EINTR.
  const int error = ::close(file.fd) != 0 && errno != EINTR && writing ? errno : 0;
  file.fd = -1;
  file.mode = FileMode::Closed;
  if (replaced) SyncFolder(file.path);
  if (error) FailOrKeep(file, kDiskWriteError, "cannot write", error);
}

const char* FileFailureReason(const TextFile& file) {
  return FileFailed(file) ? std::strerror(file.failure.error) : "";
}

int FileReplaceWhole(const char* name, const uint8_t* bytes, size_t count) {
  std::string path = ResolveDosName(name);
  if (path.empty() || path.size() >= kHostPathMax) return kPathNotFound;
  const SavePlan plan = PlanSave(path.c_str());
  if (plan.code) return plan.code;
  RemoveLeftovers(plan.target.c_str());
  switch (plan.way) {
    case SaveWay::NewName: return ReplaceWholeByRename(plan, bytes, count);
    case SaveWay::Replace:
      if (int code = ReplaceWholeByRename(plan, bytes, count); code >= 0) return code;
      return ReplaceWholeInPlace(path.c_str(), 0, bytes, count);
    case SaveWay::InPlace: return ReplaceWholeInPlace(path.c_str(), 0, bytes, count);
    case SaveWay::ThroughLink: return ReplaceWholeInPlace(path.c_str(), O_CREAT, bytes, count);
    case SaveWay::AsItIs: break;
  }
  return kAccessDenied;  // a device or a FIFO holds no file to replace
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
// stopping): appended data and data for a device are written, with a
// short wait for a reader that takes nothing; a new file is dropped so the
// old one stays whole, and so is a file being written over (whole too
// while its data still fit in the buffer).
void FilesCloseAll() {
  for (TextFile*& f : openFiles) {
    if (!f) continue;
    TextFile* file = f;
    f = nullptr;
    if (file->mode == FileMode::Append || file->mode == FileMode::Write) Flush(*file, kOnTheWayOut);
    ::close(file->fd);
    if (file->mode == FileMode::Replace) ::unlink(file->tempPath);
    file->fd = -1;
    file->mode = FileMode::Closed;
  }
}
