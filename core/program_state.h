// The program state: the variables shared by the whole program, each once
// for the whole run.
#pragma once
#include <cstdint>

#include "platform/dos/text_file.h"
#include "screen/counted_text.h"

using Text80 = CountedText<80>;

struct SavedCursor {
  int16_t column;  // viewport-relative, 1-based
  int16_t row;
};

struct ProgramState {
  Text80 MacroFileName;
  Text80 Macros[11];      // [1..10]; [0] unused
  Text80 ConfigLines[7];  // [1..6]; [0] unused
  uint8_t PortIndex;      // 0 = COM1, 1 = COM2
  double BaudRate;
  int16_t DataBits;
  uint8_t Parity;  // 0 none, 1 even, 2 odd
  int16_t StopBits;
  uint16_t CharDelayMs;
  uint8_t FilterAnd;
  uint8_t FilterOr;
  uint8_t FilterXor;
  uint8_t EchoOn;
  uint8_t CaptureOn;
  TextFile CaptureFile;  // "PORTGRAB.TXT", open while CaptureOn is 1
  uint8_t MacroDelayOn;
  uint8_t SettingsChanged;
  uint8_t QuitRequested;
  int16_t InCount;
  int16_t OutCount;
  uint8_t CurrentChar;
  SavedCursor AsciiCursor;
  SavedCursor HexCursor;
};
extern ProgramState State;
