// The screen vocabulary every part of the program shares: the attribute of
// each colour role, the monochrome-display test and the offset of a cell in
// video memory. Dialogs and traffic display name these instead of repeating
// literals.
#pragma once
#include <cstdint>

#include "platform/video_memory.h"

// Attribute bytes of the colour roles (foreground in bits 0-3, background in
// bits 4-6, blink in bit 7). On a monochrome display the same bytes read as
// normal, bright and inverse text.
constexpr uint8_t kFrameAttr = 0x07;      // frames, titles and borders
constexpr uint8_t kTextAttr = 0x0F;       // received traffic and dialog text
constexpr uint8_t kEchoAttr = 0x09;       // echoed traffic (light blue)
constexpr uint8_t kFieldAttr = 0x70;      // status fields, fields being edited
constexpr uint8_t kHelpPromptAttr = 0x0E; // help page prompts (yellow)

// The same roles as console colours (SetTextColour), on background 0.
constexpr int kFrameColour = kFrameAttr & 0x0F;
constexpr int kTextColour = kTextAttr & 0x0F;
constexpr int kEchoColour = kEchoAttr & 0x0F;

// The BIOS video mode of the monochrome adapter.
constexpr uint8_t kMonoTextMode = 7;

// True when the BIOS mode byte selects the monochrome display (segment
// B000h, no retrace waits).
inline bool IsMonoDisplay() { return BiosVideoMode() == kMonoTextMode; }

// Byte offset of the cell at 0-based (column, row) in the visible page.
inline uint16_t CellOffset(int column, int row) {
  return static_cast<uint16_t>((row * kScreenColumns + column) * 2);
}
