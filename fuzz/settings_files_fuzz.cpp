// Fuzzes the macro file reader and the settings file reader with arbitrary
// file contents, read through the real file layer from a scratch folder.
//
// Besides what the sanitizers catch (a read or write outside a macro or a
// settings text), each input is checked against a plain in-memory reading
// of the same bytes by the file format's rules, which also checks the file
// layer's buffering (lines and records across its 4 KiB refills), and the
// macros read are written and read back, which must give them unchanged.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/program_state.h"
#include "core/settings_files.h"
#include "platform/headless/headless_host.h"

namespace {

// The bytes as a reader walks them, by the format's rules.
struct Model {
  const uint8_t* data;
  size_t size;
  size_t pos = 0;

  // A line: up to `keep` characters kept; it ends at CR (taken, with an LF
  // right after it) or at the end; a 1Ah ends it and is never passed.
  std::string Line(size_t keep) {
    std::string line;
    while (pos < size && data[pos] != 0x1A) {
      uint8_t byte = data[pos++];
      if (byte == '\r') {
        if (pos < size && data[pos] == '\n') ++pos;
        break;
      }
      if (line.size() < keep) line += static_cast<char>(byte);
    }
    return line;
  }
  uint8_t Byte() { return pos < size ? data[pos++] : 0x1A; }
};

// Blanks, a sign, digits and nothing else, within 16 bits; otherwise 0.
long Count(const std::string& text) {
  size_t i = text.find_first_not_of(" \t");
  if (i == std::string::npos) return 0;
  bool negative = text[i] == '-';
  if (text[i] == '-' || text[i] == '+') ++i;
  if (i == text.size() || text.find_first_not_of("0123456789", i) != std::string::npos) return 0;
  i = std::min(text.find_first_not_of('0', i), text.size() - 1);  // leading zeros
  if (text.size() - i > 5) return 0;
  long value = std::strtol(text.c_str() + i, nullptr, 10);
  if (negative) value = -value;
  return value < -32768 || value > 32767 ? 0 : value;
}

std::string Str(const Text80& t) { return std::string(reinterpret_cast<const char*>(t.chars), t.length); }

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "settings_files_fuzz: %s\n", what);
  std::abort();
}

void PutFile(const char* name, const uint8_t* data, size_t size) {
  int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  Check(fd >= 0, "cannot write the input file");
  Check(::write(fd, data, size) == static_cast<ssize_t>(size), "cannot write the input file");
  ::close(fd);
}

void CheckMacroReader(const uint8_t* data, size_t size) {
  PutFile("FUZZ.MAC", data, size);
  const Text80 name = MakeText<80>("FUZZ.MAC");
  ReadMacroFile(name.bytes());

  Model model{data, size};
  std::string expected[11];
  for (int i = 1; i <= 10; ++i) {
    long count = Count(model.Line(80));
    for (long k = 0; k < count; ++k) {
      uint8_t byte = model.Byte();
      if (k < 80) expected[i] += static_cast<char>(byte);
    }
    if (count >= 1) model.Line(0);
    Check(State.Macros[i].length <= 80, "a macro longer than 80");
    Check(Str(State.Macros[i]) == expected[i], "a macro differs from the format's reading");
  }

  const Text80 copy = MakeText<80>("COPY.MAC");
  Check(WriteMacroFile(copy.bytes()), "the macros could not be saved");
  for (int i = 1; i <= 10; ++i) State.Macros[i] = Text80{};
  ReadMacroFile(copy.bytes());
  for (int i = 1; i <= 10; ++i) Check(Str(State.Macros[i]) == expected[i], "a macro changed by save and load");
}

void CheckSettingsReader(const uint8_t* data, size_t size) {
  PutFile(kSettingsFileName, data, size);
  ReadSettingsFile();
  Model model{data, size};
  for (int i = 1; i <= 6; ++i)
    Check(Str(State.ConfigLines[i]) == model.Line(80), "a settings line differs from the format's reading");
}

std::string scratch;

void RemoveScratch() {
  for (const char* name : {"FUZZ.MAC", "COPY.MAC", kSettingsFileName}) ::unlink(name);
  ::rmdir(scratch.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ResetHeadless();
  // A RAM-backed folder where there is one: every input is written and
  // replaced (with its syncs) a few times.
  struct stat st;
  std::string base = ::stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) ? "/dev/shm" : "/tmp";
  std::string pattern = base + "/portlux-fuzz-XXXXXX";
  Check(::mkdtemp(pattern.data()) != nullptr && ::chdir(pattern.c_str()) == 0, "no scratch folder");
  scratch = pattern;
  std::atexit(RemoveScratch);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CheckMacroReader(data, size);
  CheckSettingsReader(data, size);
  return 0;
}
