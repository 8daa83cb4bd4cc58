#include "core/settings_files.h"

#include <charconv>
#include <cstring>

#include "core/program_state.h"
#include "platform/dos/text_file.h"

namespace {

constexpr size_t kNameChars = 80;
constexpr int kMacroCapacity = sizeof(Text80::chars);

// A counted name as the file layer takes it: NUL-terminated, cut to 80.
struct FileName {
  char text[kNameChars + 1];
};

FileName NameFrom(const uint8_t* counted) {
  FileName name{};
  size_t length = counted[0] < kNameChars ? counted[0] : kNameChars;
  std::memcpy(name.text, counted + 1, length);
  return name;
}

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// A count line as a signed 16-bit number: leading blanks, an optional
// sign, digits and nothing after them. Anything else, an empty line or a
// value outside 16 bits, is no number and counts 0.
int MacroCount(const uint8_t* text, size_t length) {
  size_t i = 0;
  while (i < length && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = i < length && text[i] == '-';
  if (i < length && (text[i] == '-' || text[i] == '+')) ++i;
  if (i == length) return 0;
  long value = 0;
  for (; i < length; ++i) {
    if (!IsDigit(text[i])) return 0;
    value = value * 10 + (text[i] - '0');
    if (value > 32768) return 0;
  }
  if (negative) value = -value;
  return value > 32767 ? 0 : static_cast<int>(value);
}

void ReadMacro(TextFile& file, Text80& macro) {
  uint8_t line[kNameChars];
  int count = MacroCount(line, FileReadLine(file, line, sizeof line));
  macro.length = 0;
  if (count < 1) return;
  // The record's characters are all read, so that the next record starts
  // on its own line, but only what a macro holds is kept.
  for (int k = 0; k < count; ++k) {
    uint8_t byte = FileReadByte(file);
    if (k < kMacroCapacity) macro.chars[k] = byte;
  }
  macro.length = static_cast<uint8_t>(count < kMacroCapacity ? count : kMacroCapacity);
  FileReadLine(file, nullptr, 0);  // the rest of the text line and its end
}

size_t AppendLineEnd(uint8_t* bytes, size_t used) {
  bytes[used] = '\r';
  bytes[used + 1] = '\n';
  return used + 2;
}

void WriteLine(TextFile& file, const uint8_t* chars, size_t length) {
  FileWrite(file, chars, length);
  FileWriteLineEnd(file);
}

}  // namespace

bool FileExists(const uint8_t* name) {
  FileName host = NameFrom(name);
  return host.text[0] != '\0' && FileOpensForReadWrite(host.text);
}

bool FileReadable(const uint8_t* name) {
  FileName host = NameFrom(name);
  return host.text[0] != '\0' && FileOpensForReading(host.text);
}

void ReadMacroFile(const uint8_t* name) {
  TextFile file;
  FileOpenRead(file, NameFrom(name).text);
  for (int i = 1; i <= 10; ++i) ReadMacro(file, State.Macros[i]);
  FileClose(file);
}

bool WriteMacroFile(const uint8_t* name) {
  // The whole file is made in memory (ten records: a count line, at most
  // 80 characters and a line end) and handed over in one piece, so a failed
  // save leaves nothing half written.
  uint8_t contents[10 * (3 + 2 + kMacroCapacity + 2)];
  size_t used = 0;
  for (int i = 1; i <= 10; ++i) {
    const Text80& macro = State.Macros[i];
    char* digits = reinterpret_cast<char*>(contents + used);
    used += static_cast<size_t>(std::to_chars(digits, digits + 3, unsigned{macro.length}).ptr - digits);
    used = AppendLineEnd(contents, used);
    if (macro.length >= 1) {
      std::memcpy(contents + used, macro.chars, macro.length);
      used = AppendLineEnd(contents, used + macro.length);
    }
  }
  return FileReplaceWhole(NameFrom(name).text, contents, used) == 0;
}

void ReadSettingsFile() {
  TextFile file;
  FileOpenRead(file, kSettingsFileName);
  for (int i = 1; i <= 6; ++i) {
    Text80& line = State.ConfigLines[i];
    line.length = static_cast<uint8_t>(FileReadLine(file, line.chars, sizeof line.chars));
  }
  FileClose(file);
}

void WriteSettingsFile() {
  TextFile file;
  FileCreate(file, kSettingsFileName);
  for (int i = 1; i <= 6; ++i) WriteLine(file, State.ConfigLines[i].chars, State.ConfigLines[i].length);
  FileClose(file);
}
