// Direct screen output: character cells written straight into video memory
// at absolute 0-based positions (column 0-79, row 0-24), without touching
// the console's cursor, viewport or colours. Control bytes show as glyphs.
#pragma once
#include <cstdint>

// `text` points at a counted text: the length byte, then the characters.
void WriteAt(uint8_t column, uint8_t row, uint8_t attribute, const uint8_t* text);
void SaveCells(uint8_t column, uint8_t row, uint8_t count, uint8_t* buffer);
void RestoreCells(uint8_t column, uint8_t row, uint8_t count, const uint8_t* buffer);
uint8_t MakeAttr(uint8_t foreground, uint8_t background);
void SetCursorSize(uint8_t lines);
void ScreenStartup();
