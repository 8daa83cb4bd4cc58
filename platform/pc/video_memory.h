// Text-mode video memory and the BIOS data byte 0040:0049 (video mode).
//
// Two segments exist, B800h (colour) and B000h (monochrome); the terminal
// shows the one the mode byte selects (7 = monochrome). The visible page is
// 80 x 25 cells of (character, attribute) at offset 0. Offsets are taken
// modulo the segment's 32 KiB, as on the adapters: a run past the last cell
// lands in memory off the visible page, never outside the buffer.
#pragma once
#include <bit>
#include <cstdint>
#include <cstring>

constexpr uint16_t kColourSegment = 0xB800;
constexpr uint16_t kMonoSegment = 0xB000;
constexpr uint16_t kVideoSegmentBytes = 0x8000;
constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;
constexpr int kScreenBytes = kScreenColumns * kScreenRows * 2;
// The BIOS video modes of the 80 x 25 text screens: colour and monochrome.
constexpr uint8_t kColourTextMode = 3;
constexpr uint8_t kMonoTextMode = 7;

// Byte offset of the cell at 0-based (column, row) in the visible page.
constexpr uint16_t CellOffset(int column, int row) {
  return static_cast<uint16_t>((row * kScreenColumns + column) * 2);
}

// Raw segment buffers; every write must go through the functions below so
// the terminal knows what to redraw.
struct VideoState {
  uint8_t colour[kVideoSegmentBytes];
  uint8_t mono[kVideoSegmentBytes];
  uint8_t biosVideoMode;   // 0040:0049
  uint32_t writeCount;     // bumped on every write: the host redraws on change
};
extern VideoState Video;

inline uint8_t* VideoSegmentBase(uint16_t segment) {
  return segment == kMonoSegment ? Video.mono : Video.colour;
}
inline void VideoPokeByte(uint16_t segment, uint16_t offset, uint8_t value) {
  VideoSegmentBase(segment)[offset & (kVideoSegmentBytes - 1)] = value;
  ++Video.writeCount;
}
// Character in the low byte, attribute in the high byte, as a 16-bit store.
// A cell's offset is even, and then both bytes lie in the segment: on a
// little-endian host they are one store, as they are on the PC (every cell
// of the console and of WriteAt goes through here).
inline void VideoPokeWord(uint16_t segment, uint16_t offset, uint16_t word) {
  uint8_t* base = VideoSegmentBase(segment);
  if (std::endian::native == std::endian::little && (offset & 1) == 0) {
    std::memcpy(base + (offset & (kVideoSegmentBytes - 1)), &word, sizeof word);
  } else {
    base[offset & (kVideoSegmentBytes - 1)] = static_cast<uint8_t>(word);
    base[(offset + 1) & (kVideoSegmentBytes - 1)] = static_cast<uint8_t>(word >> 8);
  }
  ++Video.writeCount;
}
inline uint8_t VideoPeekByte(uint16_t segment, uint16_t offset) {
  return VideoSegmentBase(segment)[offset & (kVideoSegmentBytes - 1)];
}

inline uint8_t BiosVideoMode() { return Video.biosVideoMode; }
void SetBiosVideoMode(uint8_t mode);  // also tells the terminal
// True when the BIOS mode byte selects the monochrome display (segment
// B000h, no retrace waits).
inline bool IsMonoDisplay() { return Video.biosVideoMode == kMonoTextMode; }
// The segment the mode byte selects.
inline uint16_t ActiveVideoSegment() { return IsMonoDisplay() ? kMonoSegment : kColourSegment; }
