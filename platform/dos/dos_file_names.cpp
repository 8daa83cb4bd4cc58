/*
 * Turns a DOS name into a host path by walking it one part at a time, each lookup made in the
 * folder resolved so far. Only a part missing as spelled costs a directory scan. The file system
 * is read, never changed.
 */
#include "platform/dos/dos_file_names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>

namespace {

char FoldCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameIgnoringCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (FoldCase(*a) != FoldCase(*b)) return false;
  return *a == *b;
}

// lstat does not follow links, so a symbolic link whose target is missing still counts as present
// under its own spelling.
bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// The entry of `folder` that is `part` ignoring case, or empty. When
// several are (a case-sensitive folder may hold "a.txt" and "A.TXT"), the
// first in byte order, so the answer does not depend on directory order.
std::string FindIgnoringCase(const std::string& folder, const std::string& part) {
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return {};
  std::string found;
  while (const dirent* entry = ::readdir(dir)) {
    if (SameIgnoringCase(entry->d_name, part.c_str()) &&
        (found.empty() || std::strcmp(entry->d_name, found.c_str()) < 0))
      found = entry->d_name;
  }
  ::closedir(dir);
  return found;
}

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

std::string ResolveDosName(const char* dosName) {
  std::string name(dosName);
  for (char& c : name)
    if (c == '\\') c = '/';
  if (name.size() >= 2 && IsDriveLetter(name[0]) && name[1] == ':') name.erase(0, 2);

  std::string path = (!name.empty() && name[0] == '/') ? "/" : "";
  bool lookUp = true;
  size_t start = 0;
  while (start < name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    std::string part = name.substr(start, end - start);
    if (!part.empty()) {
      // With only /data on the disk, \DATA\LOG.TXT becomes /data/LOG.TXT: DATA is found as data,
      // while LOG.TXT matches nothing and keeps its spelling.
      if (lookUp && part != "." && part != ".." && !Exists(path + part)) {
        std::string found = FindIgnoringCase(path, part);
        if (found.empty())
          lookUp = false;
        else
          part = found;
      }
      path += part;
      // Empty parts were skipped, so doubled slashes shrink to one, while a trailing slash stays.
      if (end < name.size()) path += '/';
    }
    start = end + 1;
  }
  return path;
}
