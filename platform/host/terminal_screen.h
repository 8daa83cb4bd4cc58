// The user's terminal as the PC's screen, drawn with ncursesw.
//
// Keeps a copy of the cells it last drew and touches only the cells that
// changed, so that ncurses' own optimisation (wnoutrefresh/doupdate, line
// scrolling) keeps the output small however fast video memory changes; a
// full redraw happens only after a resize. Input is not read through
// ncurses: the host reads standard input itself.
#pragma once
#include <cstdint>
#include <string>

#include "platform/bios_video.h"
#include "platform/host/display_mapping.h"
#include "platform/video_memory.h"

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

  // Draws 80 x 25 cells (character, attribute) and the cursor. `mono`: the
  // monochrome adapter's attributes.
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
  void DrawCells(const uint8_t* cells, ColourDepth depth);
  cchar_t Glyph(uint8_t code, const CellStyle& style) const;
  void DrawRequest();
  void DrawStatus(const std::string& status);
  // Moves and shows or hides the cursor; returns the shape to emit.
  CursorShape PlaceCursor(const HardwareCursor& cursor, bool mono);
  void EmitCursorShape(CursorShape shape);
  bool TooSmall() const;

  SCREEN* screen_ = nullptr;
  bool utf8_ = true;  // the locale's text is UTF-8: glyphs as Unicode
  bool suspended_ = false;
  ColourDepth colours_ = ColourDepth::kMono;  // what the terminal can show
  uint16_t drawn_[kScreenColumns * kScreenRows] = {};
  bool drawnValid_ = false;
  ColourDepth drawnDepth_ = ColourDepth::kMono;
  bool requestShown_ = false;
  std::string status_;
  bool statusShown_ = false;
  int cursorVisible_ = -1;     // as last set with curs_set
  int cursorRow_ = 0, cursorColumn_ = 0;
  CursorShape shapeSent_ = CursorShape::kHidden;  // kHidden: none sent since shown
  bool shapeChanged_ = false;  // a shape was ever sent: reset it at the end
  std::string setShape_;       // terminfo Ss (DECSCUSR), may be empty
  std::string resetShape_;     // terminfo Se
  std::string reset_;
};
