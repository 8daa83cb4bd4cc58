// The text of the help screens: three pages of 23 rows, stored in page
// order (page p, row r at index (p - 1) * 23 + r - 1). Rows 1 to 22 of a
// page are its text, row 23 its prompt. Each row is a counted text of
// exactly 75 characters, space-padded, with room for 80.
#pragma once
#include <cstdint>

#include "screen/counted_text.h"

constexpr int kHelpPageCount = 3;
constexpr int kHelpPageRows = 23;
constexpr uint8_t kHelpRowLength = 75;

using HelpRowText = CountedText<80>;

extern const HelpRowText HelpPages[kHelpPageCount * kHelpPageRows];
