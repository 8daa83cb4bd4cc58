// The program's end on Esc.
#pragma once

// Closes the capture file, rewrites "PORTLUX.CFG" when a setting changed,
// releases the line, clears the screen in white on black and ends the
// program with exit code 0. Does not return.
[[noreturn]] void ShutDown();
