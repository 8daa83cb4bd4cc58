// Raw mode and line format for a tty: builds the termios from the line
// settings, applies it, and reads it back to see what the device took.
#pragma once
#include <termios.h>

#include <cstdint>
#include <string>

#include "platform/pc/line_backend.h"

// The classic B-constant for `baud`, or B0 when there is none.
speed_t StandardSpeed(uint32_t baud);

// `original` with raw input and output, receiver on, modem control lines
// ignored, no flow control, reads that return at once (VMIN 0, VTIME 0),
// and the character format of `settings`. The speed is not set here.
termios RawLineTermios(const termios& original, const LineSettings& settings);

// Sets `fd` to RawLineTermios(original, settings) at `speed` baud (a
// termios2 speed when it has no B-constant), then reads the tty back.
// Returns "" when the device took it all, else what it did not take. A
// pseudo-terminal always runs 8 bits without parity, whatever it is told,
// so those are not checked on one.
std::string ApplyRawLine(int fd, const termios& original, const LineSettings& settings,
                         uint32_t speed, bool pseudoTerminal);
