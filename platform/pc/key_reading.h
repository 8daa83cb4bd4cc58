// How the program's key reads take the queued keys (key_queue.h): in the PC
// mode byte for byte as queued; with the vt keys (--keys vt) the keys that
// the program picks up from the line's traffic in their vt forms
// (vt_keys.h).
//
// A key is picked up when a keyboard test found it before the read: the
// main loop tests and then reads what it found, and so does a file
// transmission looking for its stop key. Every prompt of the program
// waits for its key instead (a read with no test before it): the start-up
// and parameter dialogs, the filters, the macro menu, editor and file
// names, the help and information pages. Those keys stay the PC's, so Esc
// still cancels a dialog, the cursor keys still edit its fields and the
// macro editor stores the keys it always did; on the main screen the same
// keys go to the line as an xterm sends them, and Alt-Q ends the program
// (or a transmission) as Esc does in the PC mode.
//
// The form of a key is chosen when its first byte is read, and the rest of
// that form is read before anything queued after it.
#pragma once
#include <cstdint>

#include "platform/pc/key_queue.h"

struct KeyReading {
  bool vtKeys;
  bool keyTested;     // a keyboard test found a key since the last read
  uint8_t form[8];    // what is left of the vt form being read
  uint8_t formNext;   // its next byte
  uint8_t formLength;
};
extern KeyReading Reading;

// A key byte can be read.
inline bool KeyReady() { return Reading.formNext != Reading.formLength || KeysQueued(); }
// A keyboard test found a key (KeyReady was true).
inline void NoteKeyTested() { Reading.keyTested = true; }
// The next key byte; KeyReady must be true.
uint8_t TakeKey();

// The vt keys on or off (off after a reset).
void SetVtKeys(bool on);
bool VtKeysOn();
// What the host's status row says of the keys: the mode and its exit key
// ("" in the PC mode).
const char* KeyModeStatus();

// The PC mode and nothing being read, as at power-on.
void ResetKeyReading();
