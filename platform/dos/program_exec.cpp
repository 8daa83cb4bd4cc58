// Load-and-execute over the host: the environment block built from the
// host's environment, the program's file found and checked here (so that a
// program that cannot be started never takes the terminal from the screen),
// the host asked to run it, and every failure turned into a DOS code. A
// break while the child ran (the host has ended the child for it) stops
// the program as soon as the host returns, before the caller opens the
// line again.
#include "platform/dos/program_exec.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dos/dos_file_names.h"
#include "platform/dos/dos_internal.h"
#include "platform/dos/program_exit.h"
#include "platform/pc/bios_video.h"
#include "platform/pc/cp437.h"
#include "platform/pc/host.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/video_memory.h"

namespace {

constexpr const char kComspec[] = "COMSPEC";

std::vector<uint8_t> block;

bool NamesComspec(const std::string& entry) {
  const size_t n = sizeof kComspec - 1;
  if (entry.size() <= n || entry[n] != '=') return false;
  for (size_t i = 0; i < n; ++i)
    if ((entry[i] & ~0x20) != kComspec[i]) return false;
  return true;
}

// The host's environment, with COMSPEC first when it names none.
std::vector<std::string> ProgramEnvironment() {
  Host& host = CurrentHost();
  std::vector<std::string> entries = host.Environment();
  for (const std::string& entry : entries)
    if (NamesComspec(entry)) return entries;
  const std::string shell = host.UserShell();
  if (!shell.empty()) entries.insert(entries.begin(), std::string(kComspec) + "=" + shell);
  return entries;
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FolderExists(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return IsFolder(".");
  return IsFolder(slash == 0 ? "/" : path.substr(0, slash));
}

// The DOS code for an errno of finding or starting the program at `path`.
// A missing file in a folder that exists is "file not found", a missing
// folder "path not found".
uint16_t DosCodeOf(int error, const std::string& path) {
  switch (error) {
    case ENOENT: return FolderExists(path) ? kExecFileNotFound : kExecPathNotFound;
    case ENOTDIR: case ENAMETOOLONG: case ELOOP: return kExecPathNotFound;
    case ENOMEM: case EAGAIN: return kExecNoMemory;
    case E2BIG: return kExecBadEnvironment;
    case ENOEXEC: case ELIBBAD: case EINVAL: return kExecBadFormat;
    case ENOSYS: return kExecInvalidFunction;
    default: return kExecAccessDenied;
  }
}

// 0 when `path` is a file that may be executed, otherwise its DOS code.
uint16_t CheckProgramFile(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return DosCodeOf(errno, path);
  if (!S_ISREG(st.st_mode)) return kExecAccessDenied;
  if (::access(path.c_str(), X_OK) != 0) return DosCodeOf(errno, path);
  return 0;
}

std::string CountedString(const uint8_t* text, size_t limit) {
  const size_t n = text[0] < limit ? text[0] : limit;
  return std::string(reinterpret_cast<const char*>(text + 1), n);
}

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

// The screen's rows above the cursor without their trailing blanks, then
// the cursor's row up to the cursor, so that the child's first character
// lands where the PC's console would have put it.
std::string ScreenTextUpToCursor() {
  const uint8_t* cells = VideoSegmentBase(ActiveVideoSegment());
  const int lastRow = Cursor.row < kScreenRows ? Cursor.row : kScreenRows - 1;
  std::string text;
  for (int row = 0; row <= lastRow; ++row) {
    int end = kScreenColumns;
    if (row == lastRow) {
      end = Cursor.column < kScreenColumns ? Cursor.column : kScreenColumns;
    } else {
      while (end > 0 && (cells[CellOffset(end - 1, row)] | 0x20) == 0x20) --end;
    }
    for (int column = 0; column < end; ++column)
      AppendUtf8(text, Cp437ToUnicode(cells[CellOffset(column, row)]));
    if (row < lastRow) text += "\r\n";
  }
  return text;
}

}  // namespace

const uint8_t* EnvironmentBlock() {
  block.clear();
  for (const std::string& entry : ProgramEnvironment()) {
    block.insert(block.end(), entry.begin(), entry.end());
    block.push_back(0);
  }
  block.push_back(0);
  return block.data();
}

uint16_t ExecProgram(const uint8_t* path, const uint8_t* commandLine) {
  const std::string name = CountedString(path, 255);
  if (name.empty()) return kExecFileNotFound;
  ChildProgram child;
  child.path = ResolveDosName(name.c_str());
  if (uint16_t code = CheckProgramFile(child.path)) return code;
  child.arguments = Words(CountedString(commandLine, kExecCommandLineMax));
  child.environment = ProgramEnvironment();
  child.screenText = ScreenTextUpToCursor();
  // What the program has written is on the disk for the child to see.
  FilesFlushDue(UINT64_MAX);
  const int error = CurrentHost().RunProgram(child);
  if (BreakPending()) ExitProgram(kBreakExitCode);
  return error == 0 ? 0 : DosCodeOf(error, child.path);
}
