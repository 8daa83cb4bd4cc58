// The user's terminal as the PC's screen. ncursesw sets the terminal up
// (terminfo, raw mode, colours) and gives it back; the frames are encoded
// here with terminfo's strings (terminal_codes.h) and leave in one write.
//
// Keeps a copy of the cells it last drew and writes only the cells that
// changed, so that a received byte costs its few cells and not a pass over
// a whole screen model, and the output stays small however fast video
// memory changes; a full redraw happens only after a resize or a continue.
// Input is not read through ncurses: the host reads standard input itself.
#pragma once
#include <cstdint>
#include <string>

#include "platform/host/display_mapping.h"
#include "platform/host/terminal_codes.h"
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
  // The frame's output: appended to out_, written by Flush in one write.
  void Flush();
  void MoveTo(int row, int column);
  void SetStyle(int style);  // an attribute byte, or kStatusStyle
  void PutCell(int row, int column, uint8_t code, uint8_t attribute);
  void ClearAll();
  void DrawCells(const uint8_t* cells, ColourDepth depth);
  bool RowChanged(const uint8_t* cells, int row) const;
  void ScrollLikeTheCells(const uint8_t* cells, bool (&changed)[kScreenRows]);
  void ScrollRows(int top, int bottom, int by);
  void DrawRequest();
  void DrawStatus(const std::string& status);
  // Moves and shows or hides the cursor; returns the shape to emit.
  CursorShape PlaceCursor(const HardwareCursor& cursor, bool mono);
  void EmitCursorShape(CursorShape shape);
  bool TooSmall() const;

  // A glyph as the terminal shows it: its bytes, and whether they are of
  // the line-drawing set.
  struct Glyph {
    char bytes[4];
    uint8_t length;
    bool lineDrawing;
  };
  void SetUpGlyphs();

  SCREEN* screen_ = nullptr;
  bool utf8_ = true;  // the locale's text is UTF-8: glyphs as Unicode
  bool suspended_ = false;
  bool entered_ = false;  // the alternate screen taken since Open or Resume
  ColourDepth colours_ = ColourDepth::kMono;  // what the terminal can show
  TerminalCodes codes_;
  Glyph glyphs_[256] = {};
  std::string out_;
  uint16_t drawn_[kScreenColumns * kScreenRows] = {};
  bool drawnValid_ = false;
  bool rowStale_[kScreenRows] = {};  // not as drawn_ says: scrolled in blank
  ColourDepth drawnDepth_ = ColourDepth::kMono;
  // The style codes of each attribute byte at drawnDepth_, and whether each
  // attribute shows its cell blank.
  std::string styleCodes_[256];
  bool blankStyle_[256] = {};
  ColourDepth styleDepth_ = ColourDepth::kMono;
  bool stylesValid_ = false;
  // What the terminal is in now: the style last set (-1 unknown, after a
  // clear or a move the terminal may not keep it through), the line-drawing
  // set (-1 unknown), the cursor's place (row -1 unknown).
  int style_ = -1;
  int lineDrawing_ = -1;
  int row_ = -1, column_ = -1;
  bool requestShown_ = false;
  std::string status_;
  bool statusShown_ = false;
  int cursorVisible_ = -1;     // as last shown or hidden
  int cursorRow_ = 0, cursorColumn_ = 0;
  CursorShape shapeSent_ = CursorShape::kHidden;  // kHidden: none sent since shown
  bool shapeChanged_ = false;  // a shape was ever sent: reset it at the end
  std::string setShape_;       // terminfo Ss (DECSCUSR), may be empty
  std::string resetShape_;     // terminfo Se
  std::string reset_;
};
