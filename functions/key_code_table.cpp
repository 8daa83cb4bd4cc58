// The extended key codes the macro editor shows while a macro is typed, so
// the operator can tell which key stores which pair of bytes. The rows are
// made from the key groups below when the program is compiled: in group g
// the key's name is right-aligned in kNameWidths[g] characters, then come
// two spaces, "0" (the first byte of the pair) and the code right-aligned
// in four; an empty group is 14 spaces. Each row is 76 characters.
#include <array>
#include <cstdint>

#include "functions/macro_keys.h"

namespace {

struct KeyGroup {
  const char* name;  // nullptr: an empty group
  uint8_t code;
};

constexpr int kGroupsPerRow = 6;
constexpr int kGroupRows = kKeyCodeRows - 2;
constexpr int kNameWidths[kGroupsPerRow] = {3, 5, 6, 6, 7, 7};

constexpr KeyGroup kEmpty = {nullptr, 0};
constexpr KeyGroup kGroups[kGroupRows][kGroupsPerRow] = {
    {{"@Q", 16}, {"@K", 37}, {"F9", 67}, {"/F6", 89}, {"@F3", 106}, {"@4", 123}},
    {{"@W", 17}, {"@L", 38}, {"F10", 68}, {"/F7", 90}, {"@F4", 107}, {"@5", 124}},
    {{"@E", 18}, {"@Z", 44}, {"Home", 71}, {"/F8", 91}, {"@F5", 108}, {"@6", 125}},
    {{"@R", 19}, {"@X", 45}, {"UArw", 72}, {"/F9", 92}, {"@F6", 109}, {"@7", 126}},
    {{"@T", 20}, {"@C", 46}, {"PgUp", 73}, {"/F10", 93}, {"@F7", 110}, {"@8", 127}},
    {{"@Y", 21}, {"@V", 47}, {"LArw", 75}, {"^F1", 94}, {"@F8", 111}, {"@9", 128}},
    {{"@U", 22}, {"@B", 48}, {"RArw", 77}, {"^F2", 95}, {"@F9", 112}, {"@0", 129}},
    {{"@I", 23}, {"@N", 49}, {"End", 79}, {"^F3", 96}, {"@F10", 113}, {"@-", 130}},
    {{"@O", 24}, {"@M", 50}, {"DArw", 80}, {"^F4", 97}, {"^PrtSc", 114}, {"@=", 131}},
    {{"@P", 25}, {"F1", 59}, {"PgDn", 81}, {"^F5", 98}, {"^LArw", 115}, {"^PgUp", 132}},
    {{"@A", 30}, {"F2", 60}, {"Ins", 82}, {"^F6", 99}, {"^RArw", 116}, kEmpty},
    {{"@S", 31}, {"F3", 61}, {"Del", 83}, {"^F7", 100}, {"^End", 117}, kEmpty},
    {{"@D", 32}, {"F4", 62}, {"/F1", 84}, {"^F8", 101}, {"^PgDn", 118}, kEmpty},
    {{"@F", 33}, {"F5", 63}, {"/F2", 85}, {"^F9", 102}, {"^Home", 119}, kEmpty},
    {{"@G", 34}, {"F6", 64}, {"/F3", 86}, {"^F10", 103}, {"@1", 120}, kEmpty},
    {{"@H", 35}, {"F7", 65}, {"/F4", 87}, {"@F1", 104}, {"@2", 121}, kEmpty},
    {{"@J", 36}, {"F8", 66}, {"/F5", 88}, {"@F2", 105}, {"@3", 122}, kEmpty},
};

constexpr KeyCodeRow RowOf(const char* text) {
  KeyCodeRow row;
  while (text[row.length] != '\0') {
    row.chars[row.length] = static_cast<uint8_t>(text[row.length]);
    ++row.length;
  }
  return row;
}

constexpr void Append(KeyCodeRow& row, uint8_t ch) { row.chars[row.length++] = ch; }

// `text` right-aligned in `width` characters.
constexpr void AppendRight(KeyCodeRow& row, const char* text, int width) {
  int length = 0;
  while (text[length] != '\0') ++length;
  for (int i = length; i < width; ++i) Append(row, ' ');
  for (int i = 0; i < length; ++i) Append(row, static_cast<uint8_t>(text[i]));
}

constexpr void AppendGroup(KeyCodeRow& row, const KeyGroup& group, int nameWidth) {
  if (group.name == nullptr) {
    for (int i = 0; i < nameWidth + 7; ++i) Append(row, ' ');
    return;
  }
  AppendRight(row, group.name, nameWidth);
  AppendRight(row, "0", 3);
  char code[4] = {};
  for (int value = group.code, i = value >= 100 ? 2 : value >= 10 ? 1 : 0; i >= 0; --i, value /= 10)
    code[i] = static_cast<char>('0' + value % 10);
  AppendRight(row, code, 4);
}

constexpr std::array<KeyCodeRow, kKeyCodeRows> BuildKeyCodeTable() {
  std::array<KeyCodeRow, kKeyCodeRows> table{};
  table[0] = RowOf("      Extended ASCII Codes (in decimal; /=shifted, ^=Control, @=Alt)        ");
  table[1] = RowOf("Key  Codes  Key  Codes   Key  Codes   Key  Codes    Key  Codes    Key  Codes");
  for (int r = 0; r < kGroupRows; ++r)
    for (int g = 0; g < kGroupsPerRow; ++g) AppendGroup(table[r + 2], kGroups[r][g], kNameWidths[g]);
  return table;
}

constexpr bool EveryRowIs76(const std::array<KeyCodeRow, kKeyCodeRows>& table) {
  for (const KeyCodeRow& row : table)
    if (row.length != 76) return false;
  return true;
}
static_assert(EveryRowIs76(BuildKeyCodeTable()));

}  // namespace

constinit const std::array<KeyCodeRow, kKeyCodeRows> KeyCodeTable = BuildKeyCodeTable();
