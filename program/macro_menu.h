// The macro menu (Alt-M): one letter chooses defining a macro key, loading
// or saving a macro file, showing all macros, or returning.
#pragma once

// Called and left with the ASCII area active.
void MacroMenu();
