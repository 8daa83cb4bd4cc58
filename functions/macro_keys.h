// The ten macro keys: Alt-1 to Alt-9 send Macros [1..9], Alt-0 sends
// Macros [10]. The macro menu defines a macro over a reference table of
// extended key codes and lists all ten.
//
// A macro holds the bytes as typed: an extended key is its 00h and its code,
// Enter, Esc, Tab and Ctrl-A are their bytes. When a macro is sent, "@"
// stands for a backspace (08h) and, with the macro delay on, Ctrl-A for a
// pause of a second. Macros change in memory only; the macro file is written
// by the save dialog alone.
#pragma once
#include <array>
#include <cstdint>

#include "screen/counted_text.h"

// The longest text the editor adds to: a key is taken only while the macro
// holds fewer bytes, so an extended key (two bytes) can make it 77.
constexpr int kMacroEditLimit = 76;
// How long a Ctrl-A in a macro pauses the sending (macro delay on).
constexpr uint32_t kMacroPauseMs = 1000;

// The reference shown while a macro is typed: 19 rows of 76 characters,
// a heading, the column titles and 17 rows of six key groups. Row k of the
// reference is KeyCodeTable[k - 1].
constexpr int kKeyCodeRows = 19;
using KeyCodeRow = CountedText<76>;
extern const std::array<KeyCodeRow, kKeyCodeRows> KeyCodeTable;

// The macro menu's "M": asks for a macro number over the key-code table,
// then edits that macro in place. Opens and closes its own two windows.
void DefineMacro();
// The editor of Macros [n], 1 to 10, in DefineMacro's top window (its
// interior is the viewport, the cursor on the interior's second row). Every
// key but Ctrl-End is stored or, for Backspace, removes the last byte; a
// key refused (the text full, nothing to remove) beeps, once for a burst of
// them. Only Ctrl-End leaves it, keeping what was typed.
void EditMacroText(int16_t n);
// The macro menu's "D": all ten macros in one window until a key is
// pressed. The key is left in CurrentChar (the menu ends on "R"); of an
// extended key only the 00h is read, its code stays queued.
void DisplayMacros();
// Sends Macros [n], 1 to 10, called and left in the ASCII area. With the
// macro delay off the bytes go back to back and nothing else happens; with
// it on each byte is counted, echoed and followed by CharDelayMs, and one
// received byte is shown after each. Sent bytes are never captured.
void SendMacro(int16_t n);
