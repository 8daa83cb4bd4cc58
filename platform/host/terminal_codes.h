// The control strings a frame is written with, looked up once in terminfo
// for the terminal ncurses set up: cursor addressing, attributes, colours,
// the line-drawing set, erasing, the cursor's visibility and shape and the
// alternate screen. The frame encoder (frame_encoder.h) writes frames
// straight into a byte buffer with them, so that one received byte reaches
// the terminal without a pass over ncurses' whole screen model: each
// changed cell costs its cursor move, its attributes when they change, and
// its glyph. Only the lookup needs a terminal set up.
#pragma once
#include <string>

#include "platform/host/display_mapping.h"

struct TerminalCodes {
  std::string cup;  // cursor address (row, column)
  bool ansiCup = false;  // cup is ECMA-48's CSI row;column H, formatted here
  std::string sgr0, bold, dim, blink, reverse, underline;
  std::string foreground[16], background[8];  // by curses colour number
  std::string enterAcs, exitAcs;
  // acsc: for each character of the VT100 line-drawing set the terminal
  // has, the character that draws it in its set; 0 for one it lacks.
  char lineDrawing[128] = {};
  std::string clearScreen, clearToEol;
  std::string scrollRegion;   // csr (top, bottom)
  std::string scrollForward;  // ind: the cursor's line up at the region's foot
  std::string cursorHidden, cursorNormal;
  std::string setCursorShape;    // Ss (DECSCUSR: 1 blinking block, 3 underline), may be empty
  std::string resetCursorShape;  // Se, the terminal's own shape, may be empty
  std::string enterCa;  // smcup: ncurses' endwin leaves the alternate screen
  std::string bell;
  bool autoMargins = false;    // am: writing the last column wraps
  bool lateWrap = false;       // xenl: ... only at the next character
  bool moveInStandout = false;  // msgr: attributes survive cursor moves
};

// A terminfo string capability without its padding ("$<5>"), or "" when
// the terminal lacks it.
std::string Capability(const char* name);

// Looks the codes up in the current terminal (after setupterm or newterm).
// `colours`: the colour codes are looked up for 8 or 16 colours, or not.
TerminalCodes LoadTerminalCodes(ColourDepth colours);

// Appends the move of the cursor to `row`, `column` (0-based). Needs no
// terminal set up.
void AppendCursorMove(const TerminalCodes& codes, int row, int column, std::string& out);

// The codes that put the terminal in `style`, from plain attributes: sgr0
// first, then the attributes, then the pair's colours (none for pair 0, the
// terminal's own colours).
std::string StyleCodes(const TerminalCodes& codes, const CellStyle& style, ColourDepth depth);
