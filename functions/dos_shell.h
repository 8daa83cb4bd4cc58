// The DOS shell (Alt-X): the line closed, the screen cleared, the command
// processor that COMSPEC names run until the operator types EXIT, then the
// line opened again and the screen put back as it was.
#pragma once
#include <cstdint>

#include "screen/counted_text.h"

using EnvText = CountedText<255>;

// Called and left with the ASCII area active. Bytes waiting in the receive
// ring and bytes arriving while the child runs are lost. A child that
// cannot be run is reported by ShowExecError over the restored screen.
void DosShell();
// A window with the message for a DOS error code, two beeps, three
// seconds, and the window gone again.
void ShowExecError(uint16_t code);
// On entry `text` holds a variable's name; it is folded to capitals. On
// return it holds the value of the first environment entry that begins
// with that name (the entry folded to capitals, the part after its first
// "=", or all of it when it has none), or the capitalised name when no
// entry does. The match is on the start of the entry only.
void GetEnvVar(EnvText& text);
