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
void Beep(uint8_t times);
// The beep for a key that an editor refuses (a full text, nothing to
// delete): one Beep, except for a key that follows the previous refusal
// within kRefusalBurstGapMs, counted from the end of that refusal's beep.
// Such a key came in a burst (a paste, a held key, keys typed while the beep
// sounded, which wait for it) and is refused in silence, so a burst costs
// one beep in all instead of 180 ms a key, and the keys after it are
// answered at once. A refused key typed after a pause beeps again.
void BeepRefusedKey();
// Shorter than the pause between two keys a person types, longer than the
// gaps within a paste and a held key's repeat (25 to 30 a second).
constexpr uint32_t kRefusalBurstGapMs = 50;
void SetCursorSize(uint8_t lines);
void ScreenStartup();
