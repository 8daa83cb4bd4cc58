// The DOS text-file layer on POSIX files.
//
// Names are DOS names: `\` separates folders as `/` does, a leading drive
// letter ("C:") is accepted and ignored, and each part of a name that does
// not exist as spelled is looked up case-insensitively in its folder, so
// "PORTLUX.CFG" finds "portlux.cfg". New files get the name as spelled.
//
// Reading is buffered. A line ends at CR or at the end of the file; reading
// past a line end skips the CR and an LF right after it, and an LF alone is
// an ordinary character. A 1Ah byte met while reading a line is the end of
// the file: the line stops there and later line reads do not move past it.
// A byte read takes whatever byte comes next (1Ah included) and gives 1Ah at
// the physical end.
//
// Writing is buffered: the data reach the disk within about a second while
// the program idles, and in full when the file is closed or the program
// stops. A file that is created replaces its old self only when it is
// closed: it is written to a new file beside it, which then takes the old
// file's name, permissions and group in one rename, so a failed write (a
// full disk, a crash) leaves the old file whole. Where a rename would
// change the file or is not allowed (a folder that lets nobody replace it,
// a second name by a hard link, another user's file) the old file itself
// is written over and cut to length at the close; its owner and its names
// stay. A save removes what saves of the same file killed before their
// rename left beside it.
//
// A file the program writes is never waited for: a FIFO nobody reads is
// refused with code 5 (ENXIO), and a write that cannot go on (a reader
// that stopped reading) fails as a write error after a second without
// progress. A break (Ctrl-Break, SIGINT, SIGTERM, SIGHUP) during such a
// wait or during a long read stops the program as a break does.
//
// Any I/O error stops the program with "Runtime error N" (RunTimeError),
// N a DOS code and the exit code: 2 file not found, 3 path not found,
// 4 too many open files, 5 access denied, 100 disk read error, 101 disk
// write error. A file opened to append (the capture) is the exception: the
// program can do without it, so it keeps its errors (FileOpenAppend).
#pragma once
#include <cstddef>
#include <cstdint>

constexpr uint8_t kDosEndOfFile = 0x1A;
constexpr size_t kHostPathMax = 4096;

enum class FileMode : uint8_t {
  Closed,
  Read,
  Append,
  Replace,    // written to tempPath, renamed over path at the close
  Write,      // written in place (a device or a FIFO, which cannot be replaced)
  Overwrite,  // an old file written over from its start, cut to length at the close
};

// What closed a file that keeps its errors: the DOS code (0 none) and the
// host's error number.
struct FileFailure {
  int code = 0;
  int error = 0;
};

struct TextFile {
  int fd = -1;
  FileMode mode = FileMode::Closed;
  bool keepsErrors = false;  // a failure closes the file into `failure`
  FileFailure failure;
  size_t used = 0;          // writing: bytes waiting; reading: bytes in buffer
  size_t next = 0;          // reading: index of the next byte in buffer
  bool ended = false;       // reading: the physical end was met
  uint64_t dirtySince = 0;  // writing: when the oldest waiting byte was written
  char name[96] = {};       // as the program named it, for the error report
  char path[kHostPathMax] = {};      // the host file
  char tempPath[kHostPathMax] = {};  // Replace: the new file beside it
  uint8_t buffer[4096];
};

// Opens an existing file for reading.
void FileOpenRead(TextFile& file, const char* name);
// Creates a file, or empties one that exists (a read-only one is refused
// with code 5). The old contents stay until FileClose completes the file
// (when written over in place: while they fit in the buffer).
void FileCreate(TextFile& file, const char* name);
// Opens for appending, creating the file when it does not exist (not in a
// folder without a write bit, code 5, as for a created file). The file
// keeps its errors: a failure of this open, or of a later write, flush
// (the idle one included) or close, does not stop the program. It closes
// the file, with what was written before it on the disk and what waited
// in the buffer dropped; later writes are dropped too, and the failure
// stays in `file.failure` until the file is opened again. The program is
// woken from an idle wait to see it. True when the file is open.
bool FileOpenAppend(TextFile& file, const char* name);
// FileOpenAppend of a host path, used as given: not a DOS name, so `\` is
// an ordinary character and nothing is looked up ignoring case.
bool FileOpenAppendAsGiven(TextFile& file, const char* hostPath);

// The next byte; 1Ah at the physical end.
uint8_t FileReadByte(TextFile& file);
// True at the physical end or when the next byte is 1Ah.
bool FileEof(TextFile& file);
// True at the physical end only: no byte at all is left (a 1Ah is a byte).
bool FileAtPhysicalEnd(TextFile& file);
// Reads the characters before the line end, storing at most `capacity` of
// them into `text` and skipping the rest, then skips the line end. Returns
// how many were stored.
size_t FileReadLine(TextFile& file, uint8_t* text, size_t capacity);

void FileWriteByte(TextFile& file, uint8_t byte);
void FileWrite(TextFile& file, const uint8_t* bytes, size_t count);
void FileWriteLineEnd(TextFile& file);  // CR LF

// Completes and closes the file: written data reach the disk, a created
// file replaces the old one. Nothing when not open.
void FileClose(TextFile& file);
inline bool FileIsOpen(const TextFile& file) { return file.fd >= 0; }
// True when a file that keeps its errors was closed by one.
inline bool FileFailed(const TextFile& file) { return file.failure.code != 0; }
// Why it was, in the host's words ("No space left on device"); "" if not.
const char* FileFailureReason(const TextFile& file);

// Makes `bytes` the whole contents of the named file, as FileCreate,
// FileWrite and FileClose would, but answers a failure instead of stopping
// the program: 0 when the file is complete on the disk, otherwise the DOS
// code (3 a missing folder, 5 a read-only file, a new name in a folder
// without a write bit, a folder, a device or a FIFO by that name, 101 a
// full disk). Where the new file takes the old one's place in one rename,
// the old file is as it was after a failure; written in place, it holds
// what was written before the failure.
int FileReplaceWhole(const char* name, const uint8_t* bytes, size_t count);

// True when `name` is a regular file that could be opened for reading and
// writing (a read-only file, a folder, a device or a FIFO answers false).
// Nothing is opened, so it never blocks and never changes the file.
bool FileOpensForReadWrite(const char* name);
// True when `name` is a regular file that could be opened for reading, a
// read-only one included. Nothing is opened.
bool FileOpensForReading(const char* name);
