// The user's terminal as the PC's screen. ncursesw sets the terminal up
// (terminfo, raw mode, colours) and gives it back; the frames are encoded
// by frame_encoder.h with terminfo's strings (terminal_codes.h) and leave
// in one write.
//
// Keeps a copy of the cells it last drew, so that the encoder writes only
// the cells that changed: a received byte costs its few cells and not a
// pass over a whole screen model, and the output stays small however fast
// video memory changes; a full redraw happens only after a resize or a
// continue. Beside the PC's 25 rows it draws the host status line; a
// terminal of 24 rows shows the first 24 (short_terminal.h), and one with
// fewer rows or fewer than 80 columns the request to enlarge it.
// Input is not read through ncurses: the host reads standard input itself.
#pragma once
#include <cstdint>
#include <string>

#include "platform/host/frame_encoder.h"
#include "platform/pc/bios_video.h"
#include "platform/pc/video_memory.h"

class TerminalScreen {
 public:
  // Takes the terminal (alternate screen, raw mode, no echo, CR not
  // translated). False with `error` set when the terminal cannot be used:
  // TERM unset, a type terminfo does not know, or one that cannot move its
  // cursor (dumb, hardcopy).
  bool Open(std::string& error);
  // Gives the terminal back as it was; nothing when not open.
  void Close();
  // For a stop: the terminal given back as Close gives it, the screen kept.
  void Suspend();
  // After a continue: raw mode again, whatever the shell left, and all of
  // the screen drawn again at the next Present (at the terminal's size now).
  void Resume();
  bool IsOpen() const { return screen_ != nullptr; }

  // Draws 80 x 25 cells (character, attribute) and the cursor, or their
  // first 24 rows on a terminal of 24. `mono`: the monochrome adapter's
  // attributes.
  void Present(const uint8_t* cells, bool mono, const HardwareCursor& cursor);
  // Draws the host status line on a 26th row when its text changed (or it
  // was never drawn at this size), once the cells have been.
  void UpdateStatus(const std::string& status);
  void Bell();

  // What takes the terminal out of the program's screen, for the crash
  // path: leave the alternate screen, show the cursor, plain attributes.
  const std::string& ResetSequence() const { return reset_; }

 private:
  void SetUpColours();
  void ApplyResize();
  void SizeFrames();  // to the terminal's size now
  // The frame's output: appended to out_, written by Flush in one write.
  void Flush();
  void DrawRequest();
  void DrawStatus(const std::string& status);
  bool TooSmall() const;

  SCREEN* screen_ = nullptr;
  bool utf8_ = true;  // the locale's text is UTF-8: glyphs as Unicode
  bool suspended_ = false;
  bool entered_ = false;  // the alternate screen taken since Open or Resume
  ColourDepth colours_ = ColourDepth::kMono;  // what the terminal can show
  FrameEncoder encoder_;
  std::string out_;
  int frameRows_ = kScreenRows;  // of the cells, the rows the terminal shows
  uint8_t folded_[kScreenBytes] = {};  // the cells as a 24-row terminal shows them
  // The frame as the terminal shows it, when drawnValid_.
  uint8_t drawn_[kScreenBytes] = {};
  bool drawnValid_ = false;
  bool requestShown_ = false;
  std::string status_;
  bool statusShown_ = false;
  std::string reset_;
};
