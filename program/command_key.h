// Extended keys (00h and a code): the Alt-key commands, and every other
// extended key sent to the line as its code byte.
#pragma once

// Called after the 00h was read; reads the extended code into CurrentChar
// (00h when none is waiting) and handles it. Returns to the main loop with
// the ASCII area active and its cursor where it was.
void CommandKey();
