// The program's key reads (see the header), and the flush that Ctrl-Break
// makes of everything it has not read.
#include "platform/pc/key_reading.h"

#include "platform/pc/keyboard.h"
#include "platform/pc/vt_keys.h"

KeyReading Reading;

namespace {

// The queued key that begins with `first`: an extended key is queued with
// its code (the command prefix and the decoder hand both at once).
VtForm QueuedKeyForm(uint8_t first) {
  uint8_t key[2] = {first, 0};
  size_t length = 1;
  if (first == kExtendedKey && KeysQueued()) {
    key[1] = TakeQueuedKey();
    length = 2;
  }
  return VtFormOf(key, length);
}

}  // namespace

uint8_t TakeKey() {
  const bool pickedUp = Reading.keyTested;
  Reading.keyTested = false;
  if (Reading.formNext != Reading.formLength) return Reading.form[Reading.formNext++];
  const uint8_t first = TakeQueuedKey();
  if (!Reading.vtKeys || !pickedUp) return first;
  const VtForm form = QueuedKeyForm(first);
  for (uint8_t i = 1; i < form.length; ++i) Reading.form[i - 1] = form.bytes[i];
  Reading.formNext = 0;
  Reading.formLength = static_cast<uint8_t>(form.length - 1);
  return form.bytes[0];
}

void SetVtKeys(bool on) { Reading.vtKeys = on; }

bool VtKeysOn() { return Reading.vtKeys; }
bool EscGoesToTheLine() { return Reading.vtKeys; }

const char* KeyModeStatus() { return Reading.vtKeys ? "vt keys, Alt-Q exits" : ""; }

void ResetKeyReading() { Reading = KeyReading{}; }

void FlushKeys() {
  Keys.head = Keys.tail;
  Reading.formNext = Reading.formLength = 0;
}
