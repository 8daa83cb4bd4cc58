// The PC's 25-row screen on a terminal of 24 rows.
//
// Such a terminal shows rows 1 to 24 and leaves out row 25. Every screen
// the program draws holds frame lines and blanks there (the hex area's
// bottom border, the help and key-code windows' bottom borders), so
// nothing that can be read is lost. Should row 25 ever hold text, its text
// is shown over row 24 in its own columns: each run from a text cell to the
// last one before a frame glyph or the row's end, the blanks between its
// words included, so that a message on the last row reads as it is written
// and the rest of row 24 keeps its cells. Rows 1 to 23 stay where they are,
// so the view never jumps by a row.
#pragma once
#include <cstdint>

#include "platform/pc/video_memory.h"

// The fewest rows the terminal needs; with one more it shows every row.
constexpr int kLeastTerminalRows = kScreenRows - 1;

// Whether a cell (character, attribute) shows something to read: not a
// blank (00h, 20h, FFh) on a black background, and not one of the drawing
// glyphs B0h to DFh (shades, lines, blocks) that frames are made of. A
// blank on a coloured background is an empty field or a bar, and counts.
bool CellShowsText(const uint8_t* cell);

// Rows 1 to 23 of `cells` (80 x 25) as they are and row 24 with the text
// runs of row 25 over it, into the first 24 rows of `folded`.
void FoldLastRow(const uint8_t* cells, uint8_t* folded);

// The 0-based row the cursor at `row` is shown on: row 25's cursor goes to
// row 24 when row 25 holds text (a field being edited there), else it stays
// off the 24 rows and is not shown.
int FoldedCursorRow(const uint8_t* cells, int row);
