// Extended keys (00h and a code): the Alt-key commands, and every other
// extended key sent to the line as its code byte.
#pragma once

// Called after the 00h was read; reads the extended code into CurrentChar
// and handles it.
void CommandKey();
