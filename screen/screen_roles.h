// The screen vocabulary every part of the program shares: the attribute of
// each colour role. Dialogs and traffic display name these instead of
// repeating literals; the monochrome-display test and the offset of a cell
// are the PC's own, in platform/pc/video_memory.h.
#pragma once
#include <cstdint>

#include "platform/pc/video_memory.h"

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
