// The In and Out fields of the status line: the counts of received and sent
// bytes, right-aligned in five columns (a six-character negative count
// takes one column more on the right).
#pragma once
#include <cstdint>

#include "screen/screen_roles.h"

void ShowInCount();
void ShowOutCount();

// Where the fields sit, for WriteAt (0-based), and their attribute.
constexpr uint8_t kStatusRow = 12;
constexpr uint8_t kEchoFieldColumn = 56;
constexpr uint8_t kInFieldColumn = 63;
constexpr uint8_t kOutFieldColumn = 73;
constexpr uint8_t kStatusFieldAttr = kFieldAttr;
