// Character output at the console cursor, inside the viewport that wraps
// and scrolls, and the whole-row work under it (scroll, blank).
#pragma once
#include <cstddef>
#include <cstdint>

void ConsoleWriteChar(uint8_t ch);
void ConsoleWrite(const uint8_t* bytes, size_t count);
void ConsoleWriteText(const char* text);  // NUL-terminated, bytes as given

// One byte of console output, controls acting, without the Ctrl-Break test.
void PutConsoleByte(uint8_t ch);
// Moves the viewport's rows up by one and blanks the bottom row in the
// current attribute.
void ScrollViewportUp();
// Fills `rows` rows of `width` cells from (column, row), 0-based absolute,
// with a space in `attribute`.
void BlankCells(int column, int row, int width, int rows, uint8_t attribute);
