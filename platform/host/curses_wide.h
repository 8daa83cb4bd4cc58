// ncursesw with its wide-character interface and terminfo (attr_t, tigetstr,
// tiparm), whatever feature macros the including file has.
#pragma once
#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>
#include <term.h>
// term.h defines macros named after terminfo capabilities (lines, columns,
// bell, ...) that would clash with ordinary identifiers.
#undef lines
#undef columns
#undef bell
