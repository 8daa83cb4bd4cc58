// The text console: output at a cursor inside a viewport that wraps and
// scrolls, colours, keys, waits and the speaker. Positions are 1-based
// (column 1-80, row 1-25); cursor positions are relative to the viewport.
// Output goes into the active video segment; the console's cursor is the
// hardware cursor. Its three parts, for callers that use it whole.
#pragma once
#include "screen/console_keys.h"
#include "screen/console_output.h"
#include "screen/console_state.h"
