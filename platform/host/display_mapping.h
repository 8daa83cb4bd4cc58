// How the PC's screen is put into terminal terms: attribute bytes as curses
// colour pairs and attributes, the hardware cursor's shape, and the request
// shown when the terminal is too small. Pure functions, no terminal needed.
#pragma once
#include <string>
#include <vector>

#include "platform/host/curses_wide.h"

// What the terminal can show.
enum class ColourDepth {
  kMono,  // no colours (or a monochrome display): MDA attributes
  k8,     // 8 colours: bright foregrounds as bold, pair = bg * 8 + (fg & 7)
  k16,    // 16 colours: pair = bg * 16 + fg
};

struct CellStyle {
  attr_t attrs;  // A_BOLD, A_BLINK, ...
  short pair;    // 0 (terminal default) only in mono
  bool blank;    // draw a space whatever the character (invisible text)
};

// Attribute byte (fg bits 0-3, bg 4-6, blink 7) to a style.
//
// Colour: pair 0 is the terminal's default colours, never the PC's black on
// black, so it is not used: a cell whose foreground equals its background
// shows nothing but its background, and is drawn as a space in another pair
// with that background.
// Mono (MDA): 00h/08h/80h/88h invisible; 70h/78h/F0h/F8h reverse; other
// values normal, underlined when the foreground is 1 on background 0, bold
// with bit 3; bit 7 blinks.
CellStyle StyleForAttribute(uint8_t attribute, ColourDepth depth);

// The curses colour of PC colour 0-15 (PC order black, blue, green, cyan,
// red, magenta, brown, light grey; +8 bright).
short CursesColourOf(int pcColour);

// The PC colours behind a colour pair of `depth` (the inverse of the pair
// numbering above); false for a number the depth does not use.
bool ColoursOfPair(short pair, ColourDepth depth, int& pcForeground, int& pcBackground);

// The character of the terminal's line-drawing set (the VT100 graphics that
// terminfo's acsc names: 'l' upper left corner, 'q' horizontal line, ...)
// that stands for the code page 437 glyph `code`, or 0 where there is none.
// The set has single lines only: double and mixed lines map to them. For a
// terminal that is not in UTF-8; where this gives 0, or the terminal lacks
// the character, Cp437ToAscii stands in.
char LineDrawingOf(uint8_t code);

enum class CursorShape { kHidden, kUnderline, kBlock };
// The cursor's scan lines (BIOS function 01h) on a character cell of 8
// lines (colour) or 14 (monochrome): hidden when the start line has bit 5
// set or is below the end line; an underline when it covers at most half
// the cell; a block otherwise.
CursorShape ShapeOfCursor(uint8_t startLine, uint8_t endLine, bool mono);

// The request shown on a terminal smaller than 80 x 24, naming both sizes,
// wrapped to lines of at most `width` columns (words kept whole where they
// fit).
std::vector<std::string> EnlargeRequest(int cols, int rows, int width);
