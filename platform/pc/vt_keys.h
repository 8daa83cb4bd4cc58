// The vt keys (--keys vt): for each PC key, the key bytes the program is
// handed so that what it sends to the line is what an xterm sends for that
// key, for targets that read a terminal (a Linux shell, U-Boot, vi).
//
// The program sends a plain key byte as itself (with the vt keys a plain
// 1Bh too, EscGoesToTheLine); an extended key that is no command it sends
// as its code alone. So a line byte 00h is handed as 00h 00h, every other
// line byte as itself, Alt-Q (the program's Esc) and the commands as their
// PC keys.
//
// - Cursor keys ESC [ A to D, Home and End ESC [ H and F, Ins, Del, PgUp,
//   PgDn ESC [ 2, 3, 5, 6 ~, F1-F4 ESC O P to S, F5-F12 ESC [ 15 ~ to
//   ESC [ 24 ~; with a modifier ESC [ 1 ; m A or ESC [ 3 ; m ~, m = 1 +
//   Shift 1, Alt 2, Ctrl 4 (only the modifiers the PC key has: Shift with
//   a cursor or editing key has no PC code of its own, and is the key
//   alone). Shift-Tab ESC [ Z.
// - Backspace 7Fh, Ctrl-Backspace 08h (the PC's 08h and 7Fh swapped back).
// - Esc ESC; an Alt key that is no command ESC and the key (lower case);
//   Ctrl-@ 00h.
// - Alt-Q is the program's Esc: it ends Portlux. The program's commands
//   (Alt-E, T, I, P, D, F, G, H, X, C, M, Alt-1 to Alt-0) stay themselves.
#pragma once
#include <cstddef>
#include <cstdint>

struct VtForm {
  uint8_t bytes[8];
  uint8_t length;  // at least 1
};

// `key` is a PC key: one character byte, or 00h and an extended code.
VtForm VtFormOf(const uint8_t* key, size_t length);

// The Alt keys that are the program's commands, which keep their PC keys.
bool IsCommandCode(uint8_t code);
