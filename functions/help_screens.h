// The help screens (Alt-H): the three help pages in a full-screen window,
// paged forward one key code at a time.
#pragma once

// Called and left with the ASCII area active. Takes three key codes (an
// extended key is two); the last is left in CurrentChar, and an extended
// key's second code that was not needed stays queued for the main loop.
void ShowHelp();
