#include "core/traffic_windows.h"

#include "core/capture_file.h"
#include "core/line_access.h"
#include "core/program_state.h"
#include "core/status_counts.h"
#include "platform/pc/input_map.h"
#include "screen/console.h"
#include "screen/screen_roles.h"

namespace {

SavedCursor ConsoleCursor() {
  return {static_cast<int16_t>(CursorColumn()), static_cast<int16_t>(CursorRow())};
}

void EnterArea(const AreaBounds& area, const SavedCursor& cursor) {
  SetTextColour(kTextColour);
  SetTextBackground(0);
  SetViewport(area.left, area.top, area.right, area.bottom);
  MoveCursor(cursor.column, cursor.row);
}

// The input map's lfcrlf: a received LF (as the masks leave it, the byte
// the ASCII area acts on) is followed by a CR. Out of line: it is rare, and
// the receive path is compiled flat.
[[gnu::noinline]] void ReturnAfterLineFeed() { ConsoleWriteChar(0x0D); }

}  // namespace

uint8_t HexDigit(uint16_t v) {
  uint8_t n = v & 0x0F;
  return n < 10 ? static_cast<uint8_t>(0x30 + n) : static_cast<uint8_t>(0x37 + n);
}

void SwitchToAscii() {
  State.HexCursor = ConsoleCursor();
  EnterArea(kAsciiWindow, State.AsciiCursor);
}

void SwitchToHex() {
  State.AsciiCursor = ConsoleCursor();
  EnterArea(kHexWindow, State.HexCursor);
}

void SaveAsciiCursor() { State.AsciiCursor = ConsoleCursor(); }

void RestoreAsciiWindow() { EnterArea(kAsciiWindow, State.AsciiCursor); }

void WriteHexByte(uint8_t byte) {
  const uint8_t text[3] = {HexDigit(byte >> 4), HexDigit(byte), ' '};
  ConsoleWrite(text, sizeof text);
}

void LocalEcho() {
  SetTextColour(kEchoColour);
  ConsoleWriteChar(State.CurrentChar);
  SwitchToHex();
  SetTextColour(kEchoColour);
  WriteHexByte(State.CurrentChar);
  SwitchToAscii();
}

// The raw byte is captured; the masks apply to what is shown. Every
// received byte passes here: the calls it makes (the ring, the console, the
// In field and its retrace waits) are compiled into it, since each is a few
// instructions and a call apiece would cost as much again.
[[gnu::flatten]] void ShowReceivedByte() {
  State.CurrentChar = ReceiveByte();
  if (State.CaptureOn) CaptureAppend(State.CurrentChar);
  State.CurrentChar =
      static_cast<uint8_t>(((State.CurrentChar & State.FilterAnd) | State.FilterOr) ^ State.FilterXor);
  ConsoleWriteChar(State.CurrentChar);
  if (State.CurrentChar == 0x0A && LineFeedIsNewLine) ReturnAfterLineFeed();
  State.InCount = static_cast<int16_t>(State.InCount + 1);
  ShowInCount();
  SwitchToHex();
  WriteHexByte(State.CurrentChar);
  SwitchToAscii();
}
