// Frames of text-mode cells to the bytes that show them on a terminal.
//
// A frame is rows x columns cells of two bytes, character then attribute,
// as video memory holds them. Given the frame the terminal shows now and
// the next one, the encoder appends to a byte buffer what turns the one
// into the other: only the cells that differ, each with its cursor move,
// its style when that changes and its glyph; rows that moved up on the
// screen are moved up by the terminal itself (a scroll region), so that
// only the rows that came in are written. Between frames it keeps what the
// terminal is in (style, line-drawing set, cursor place, visibility and
// shape), so that nothing is sent twice.
//
// It knows the terminal only by its codes, looked up once (terminal_codes.h),
// and its size; nothing here reads or writes a terminal, so it runs the
// same in a test against an emulator.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/display_mapping.h"
#include "platform/host/terminal_codes.h"

// Where the cursor is shown after a frame; kHidden, or a place outside the
// frame, hides it.
struct FrameCursor {
  int row = 0, column = 0;
  CursorShape shape = CursorShape::kHidden;
};

// Trade-offs between bytes written and work done, in cells and rows. The
// defaults suit an ECMA-48 terminal, whose cursor address is 6 to 8 bytes.
struct FrameTuning {
  // A gap of at most this many unchanged cells between two changed ones on
  // a row is written again rather than crossed with a cursor address.
  int cellsRewrittenForAMove = 4;
  // A scroll is worth its codes (region, line feeds, region again) when it
  // saves writing at least this many rows.
  int rowsAScrollSaves = 3;
};

class FrameEncoder {
 public:
  FrameEncoder() = default;
  // `utf8`: glyphs as Unicode; else the terminal's line-drawing set and
  // ASCII. `rows`, `columns`: the frame's size.
  FrameEncoder(const TerminalCodes& codes, bool utf8, int rows, int columns, FrameTuning tuning = {});

  const TerminalCodes& Codes() const { return codes_; }

  // The terminal's size, at least the frame's: its last cell and the scroll
  // region that is put back after a scroll.
  void SetTerminalSize(int rows, int columns);
  // Frames of `rows` rows from now on; the next one is drawn whole (its
  // `previous` nullptr), as the last one had another size.
  void SetFrameRows(int rows);

  // Appends what turns `previous` (the last frame drawn, or nullptr when the
  // terminal's contents are not known) into `cells`, then places the cursor.
  // The styles are those of `depth`; a frame of another depth than the last
  // one is drawn whole. True when the terminal was cleared for it: the rows
  // beyond the frame are blank.
  bool EncodeFrame(const uint8_t* previous, const uint8_t* cells, ColourDepth depth,
                   const FrameCursor& cursor, std::string& out);

  // What the rows beyond the frame (or a whole screen of text) are drawn with.
  // Clear: the terminal blank in plain attributes, the cursor at the top.
  void Clear(std::string& out);
  // `text`, as the terminal shows it already (ASCII, or UTF-8 in a UTF-8
  // locale), at `row`, `column`: in reverse video, else plain. The cursor's
  // place is not known after it.
  void WriteText(int row, int column, const std::string& text, bool reverse, std::string& out);
  // Plain attributes to the end of the cursor's row.
  void ClearToEndOfRow(std::string& out);
  // The cursor back where the last frame put it, when it is shown.
  void ReturnCursor(std::string& out);
  void HideCursor(std::string& out);

  // What gives the terminal back in its own state: its cursor shape, the
  // cursor shown, plain attributes, the line-drawing set off. Nothing about
  // the terminal is known after it.
  void Release(std::string& out);

 private:
  // A glyph as the terminal shows it: its bytes, and whether they are of
  // the line-drawing set.
  struct Glyph {
    char bytes[4];
    uint8_t length;
    bool lineDrawing;
  };
  void SetUpGlyphs();
  void SetUpStyles(ColourDepth depth);

  void MoveTo(int row, int column, std::string& out);
  void SetStyle(int style, std::string& out);  // an attribute byte, or kReverseText
  void PlainStyle(std::string& out);
  void PutCell(int row, int column, const uint8_t* cell, std::string& out);
  bool RowChanged(const uint8_t* previous, const uint8_t* cells, int row) const;
  void ScrollLikeTheCells(const uint8_t* previous, const uint8_t* cells, std::string& out);
  void ScrollRows(int top, int bottom, int by, std::string& out);
  void PlaceCursor(const FrameCursor& cursor, std::string& out);

  TerminalCodes codes_;
  bool utf8_ = true;
  int rows_ = 0, columns_ = 0;
  int terminalRows_ = 0, terminalColumns_ = 0;
  FrameTuning tuning_;
  Glyph glyphs_[256] = {};

  // The style codes of each attribute byte at styleDepth_, and whether each
  // attribute shows its cell blank.
  std::string styleCodes_[256];
  bool blankStyle_[256] = {};
  ColourDepth styleDepth_ = ColourDepth::kMono;
  bool stylesValid_ = false;
  ColourDepth frameDepth_ = ColourDepth::kMono;  // of the last frame drawn

  // For the frame being drawn: the row of `previous` that each row of the
  // terminal shows (-1: a row scrolled in blank, or not known), and whether
  // it differs from the frame's row.
  std::vector<int> shows_;
  std::vector<char> changed_;

  // What the terminal is in now: the style last set (-1 unknown, after a
  // clear or a move the terminal may not keep it through), the line-drawing
  // set (-1 unknown), the cursor's place (row -1 unknown).
  int style_ = -1;
  int lineDrawing_ = -1;
  int row_ = -1, column_ = -1;
  int cursorVisible_ = -1;  // as last shown or hidden
  int cursorRow_ = 0, cursorColumn_ = 0;
  CursorShape shapeSent_ = CursorShape::kHidden;  // kHidden: none sent since shown
  bool shapeChanged_ = false;  // a shape was ever sent: the terminal's own is put back
};
