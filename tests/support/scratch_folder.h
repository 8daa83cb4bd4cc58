// Real files for the tests that need them: a fresh folder under /tmp,
// removed with all it holds when the test ends (read-only parts included).
// Enter() makes it the working folder until then, as the program looks for
// its files in the working folder.
#pragma once
#include <string>
#include <vector>

class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  // False when no folder could be made.
  bool Ok() const { return !path_.empty(); }
  const std::string& path() const { return path_; }
  // `name` in the folder (an absolute `name` stays as it is).
  std::string operator/(const std::string& name) const;
  // The working folder until the end, when the one before comes back.
  void Enter();
  // The names in the folder, hidden ones included, sorted.
  std::vector<std::string> Names() const;

 private:
  std::string path_;
  std::string previous_;  // the working folder before Enter(); empty until then
};

// A file of `bytes` at `path` (relative to the working folder), replacing
// what was there.
void Put(const std::string& path, const std::string& bytes);
// The bytes of the file at `path`; empty when there is none.
std::string Get(const std::string& path);
