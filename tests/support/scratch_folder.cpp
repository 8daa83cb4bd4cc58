/*
 * Gives a test a real folder and small file helpers. The path stays empty when mkdtemp fails, and
 * the destructor then removes nothing. Cleanup goes through `ignored`, so its file system errors
 * are not thrown.
 */
#include "tests/support/scratch_folder.h"

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace fs = std::filesystem;

ScratchFolder::ScratchFolder() {
  char name[] = "/tmp/portlux-test-XXXXXX";
  // mkdtemp writes the chosen name over the X's, which is why `name` is a writable array.
  if (mkdtemp(name)) path_ = name;
}

// A test may have taken the owner's rights to a folder away (to see a
// write refused); they come back first, or nothing in it could be removed.
ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  if (!previous_.empty()) fs::current_path(previous_, ignored);
  if (path_.empty()) return;
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  for (auto it = fs::recursive_directory_iterator(path_, ignored); it != fs::recursive_directory_iterator();
       it.increment(ignored)) {
    // Rights return to a folder before the iterator steps into it. Links are skipped because
    // permissions() follows them and would change a target outside the scratch folder.
    if (it->is_directory(ignored) && !it->is_symlink(ignored))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  fs::remove_all(path_, ignored);
}

std::string ScratchFolder::operator/(const std::string& name) const { return (fs::path(path_) / name).string(); }

void ScratchFolder::Enter() {
  // Kept from the first call only, so entering twice still leads back to where the test began.
  if (previous_.empty()) previous_ = fs::current_path().string();
  fs::current_path(path_);
}

std::vector<std::string> ScratchFolder::Names() const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(path_)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

void Put(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::string Get(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
