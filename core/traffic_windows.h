// The two traffic areas of the main screen: the ASCII area above the status
// line and the hex area below it. Both are console viewports; the cursor of
// the area not in use is kept in AsciiCursor or HexCursor.
#pragma once
#include <cstdint>

struct AreaBounds {
  uint8_t left, top, right, bottom;  // screen corners, 1-based
};
constexpr AreaBounds kAsciiWindow = {3, 2, 77, 11};
constexpr AreaBounds kHexWindow = {3, 15, 77, 24};

// "0"-"9", "A"-"F" for the low four bits of v.
uint8_t HexDigit(uint16_t v);
// Into the ASCII area (white on black), keeping the hex cursor.
void SwitchToAscii();
// Into the hex area (white on black), keeping the ASCII cursor.
void SwitchToHex();
// Before a pop-up covers the traffic display.
void SaveAsciiCursor();
// After the pop-up is gone: back into the ASCII area without storing the
// pop-up's cursor anywhere.
void RestoreAsciiWindow();
// Shows CurrentChar as a sent byte in light blue in both areas. Called and
// left with the ASCII area active.
void LocalEcho();
// Two hex digits and a space for `byte`, in the current colour.
void WriteHexByte(uint8_t byte);
// Takes one received byte (CharReady said there is one) and shows it as the
// main loop does: the raw byte captured in grab mode, the masks applied,
// the result in the ASCII area (an LF with a CR after it when the input map
// is lfcrlf, input_map.h), the In count, its hex digits in the hex area.
// Called and left with the ASCII area active.
void ShowReceivedByte();
