// Ending the program. Both release the serial lines (DTR off, the tty's
// settings restored), flush and close open files and restore the terminal.
#pragma once

// Normal end with an exit code.
[[noreturn]] void ExitProgram(int code);
// A run-time error: "Runtime error N" and what failed on standard error
// after the terminal is restored; N is the exit code (2 file not found,
// 3 path not found, 5 access denied, 100 read, 101 write, 203 heap overflow).
[[noreturn]] void RunTimeError(int code, const char* what);
