// The program's end on Esc.
#pragma once

// Closes the capture file, releases the line, clears the screen and ends
// the program with exit code 0. Does not return.
[[noreturn]] void ShutDown();
