#include "platform/host/frame_encoder.h"

#include <cstring>

#include "platform/host/capability_format.h"
#include "platform/pc/cp437.h"

namespace {

// The style of text written beside the frame, beside the 256 attribute
// bytes.
constexpr int kReverseText = 256;

}  // namespace

FrameEncoder::FrameEncoder(const TerminalCodes& codes, bool utf8, int rows, int columns,
                           FrameTuning tuning)
    : codes_(codes),
      utf8_(utf8),
      rows_(rows),
      columns_(columns),
      terminalRows_(rows),
      terminalColumns_(columns),
      tuning_(tuning),
      shows_(static_cast<size_t>(rows)),
      changed_(static_cast<size_t>(rows)) {
  SetUpGlyphs();
}

// The glyph of each code page 437 code as the terminal can show it: itself
// in UTF-8, else the line-drawing set's piece when the terminal's acsc has
// that one, else an ASCII stand-in. (ncurses' acs_map is no guide: it
// fills in the whole VT100 set for a terminal that switches sets as the
// VT100 does, whatever its acsc says.)
void FrameEncoder::SetUpGlyphs() {
  for (int code = 0; code < 256; ++code) {
    Glyph& g = glyphs_[code];
    std::string bytes;
    g.lineDrawing = false;
    if (utf8_) {
      AppendUtf8(bytes, Cp437ToUnicode(static_cast<uint8_t>(code)));
    } else {
      const char piece = LineDrawingOf(static_cast<uint8_t>(code));
      const char drawn = piece ? codes_.lineDrawing[static_cast<unsigned char>(piece) & 0x7F] : 0;
      if (drawn != 0 && !codes_.enterAcs.empty()) {
        bytes = drawn;
        g.lineDrawing = true;
      } else {
        bytes = Cp437ToAscii(static_cast<uint8_t>(code));
      }
    }
    g.length = static_cast<uint8_t>(bytes.size());
    std::memcpy(g.bytes, bytes.data(), bytes.size());
  }
}

void FrameEncoder::SetUpStyles(ColourDepth depth) {
  if (stylesValid_ && styleDepth_ == depth) return;
  for (int a = 0; a < 256; ++a) {
    const CellStyle style = StyleForAttribute(static_cast<uint8_t>(a), depth);
    styleCodes_[a] = StyleCodes(codes_, style, depth);
    blankStyle_[a] = style.blank;
  }
  styleDepth_ = depth;
  stylesValid_ = true;
  style_ = -1;
}

void FrameEncoder::SetTerminalSize(int rows, int columns) {
  terminalRows_ = rows;
  terminalColumns_ = columns;
}

void FrameEncoder::SetFrameRows(int rows) {
  rows_ = rows;
  shows_.assign(static_cast<size_t>(rows), -1);
  changed_.assign(static_cast<size_t>(rows), 1);
}

void FrameEncoder::MoveTo(int row, int column, std::string& out) {
  if (row == row_ && column == column_) return;
  // Without msgr the attributes may not be kept through a move.
  if (!codes_.moveInStandout && style_ != -1) {
    out += codes_.sgr0;
    style_ = -1;
    lineDrawing_ = -1;
  }
  AppendCursorMove(codes_, row, column, out);
  row_ = row;
  column_ = column;
}

// The style codes begin with sgr0, which may end the line-drawing set too.
void FrameEncoder::SetStyle(int style, std::string& out) {
  if (style == style_) return;
  out += style == kReverseText ? codes_.sgr0 + codes_.reverse : styleCodes_[style];
  style_ = style;
  lineDrawing_ = -1;
}

void FrameEncoder::PlainStyle(std::string& out) {
  if (style_ == -1) return;
  out += codes_.sgr0;
  style_ = -1;
  lineDrawing_ = -1;
}

void FrameEncoder::PutCell(int row, int column, const uint8_t* cell, std::string& out) {
  // With automatic margins and no late wrap, the last cell of the screen
  // would scroll it a line: it is left as it is.
  if (row == terminalRows_ - 1 && column == terminalColumns_ - 1 && codes_.autoMargins && !codes_.lateWrap)
    return;
  const uint8_t attribute = cell[1];
  MoveTo(row, column, out);
  SetStyle(attribute, out);
  const Glyph& g = glyphs_[blankStyle_[attribute] ? 0 : cell[0]];
  if (!utf8_ && lineDrawing_ != (g.lineDrawing ? 1 : 0)) {
    out += g.lineDrawing ? codes_.enterAcs : codes_.exitAcs;
    lineDrawing_ = g.lineDrawing ? 1 : 0;
  }
  out.append(g.bytes, g.length);
  // In the last column the cursor waits to wrap, or has wrapped: its place
  // is not known.
  if (column + 1 < terminalColumns_) {
    column_ = column + 1;
  } else {
    row_ = -1;
  }
}

void FrameEncoder::Clear(std::string& out) {
  out += codes_.sgr0;
  out += codes_.clearScreen;
  style_ = -1;
  lineDrawing_ = -1;
  row_ = 0;
  column_ = 0;
}

bool FrameEncoder::EncodeFrame(const uint8_t* previous, const uint8_t* cells, ColourDepth depth,
                               const FrameCursor& cursor, std::string& out) {
  SetUpStyles(depth);
  const bool whole = previous == nullptr || depth != frameDepth_;
  frameDepth_ = depth;
  // Most rows of a frame are as drawn: a row is one compare. A scroll
  // below keeps shows_ and changed_ up to date.
  for (int row = 0; row < rows_; ++row) {
    shows_[row] = whole ? -1 : row;
    changed_[row] = whole || RowChanged(previous, cells, row);
  }
  if (whole) Clear(out);
  else ScrollLikeTheCells(previous, cells, out);
  const size_t rowBytes = 2 * static_cast<size_t>(columns_);
  for (int row = 0; row < rows_; ++row) {
    if (!changed_[row]) continue;
    const uint8_t* shown = shows_[row] < 0 ? nullptr : previous + shows_[row] * rowBytes;
    const uint8_t* next = cells + row * rowBytes;
    for (int column = 0; column < columns_; ++column) {
      const uint8_t* cell = next + 2 * column;
      if (shown && std::memcmp(shown + 2 * column, cell, 2) == 0) continue;
      // A few unchanged cells between the cursor and this one are written
      // again, where that is fewer bytes than a cursor address.
      if (row == row_ && column > column_ && column - column_ <= tuning_.cellsRewrittenForAMove)
        for (int between = column_; between < column; ++between) PutCell(row, between, next + 2 * between, out);
      PutCell(row, column, cell, out);
    }
  }
  PlaceCursor(cursor, out);
  return whole;
}

// Whether the terminal's row `row` is not the frame's row: it shows another
// one, or a row scrolled in blank.
bool FrameEncoder::RowChanged(const uint8_t* previous, const uint8_t* cells, int row) const {
  const size_t rowBytes = 2 * static_cast<size_t>(columns_);
  return shows_[row] < 0 || std::memcmp(previous + shows_[row] * rowBytes, cells + row * rowBytes, rowBytes) != 0;
}

// Where rows of the frame are rows the terminal shows moved up (a band of
// the screen that scrolled, many times a frame in a flood), the terminal
// moves them itself (a scroll region, and as many line feeds at its foot),
// and only what scrolled in is written. Each region is the one that saves
// the most rows, and regions are taken while one saves enough, so that
// bands of the screen that scroll on their own each get theirs; rows are
// compared whole (one memcmp each). changed_ says which rows differ from
// what the terminal shows, and is kept so through the scrolls.
void FrameEncoder::ScrollLikeTheCells(const uint8_t* previous, const uint8_t* cells, std::string& out) {
  if (codes_.scrollRegion.empty() || codes_.scrollForward.empty()) return;
  const size_t rowBytes = 2 * static_cast<size_t>(columns_);
  int changedRows = 0;
  for (const char c : changed_) changedRows += c;
  if (changedRows < tuning_.rowsAScrollSaves) return;  // a few cells of an idle screen: no search
  // A region a row is more than any frame has use for, and keeps the
  // search bounded whatever the frames.
  for (int region = 0; region < rows_; ++region) {
    int bestBy = 0, bestTop = 0, bestBottom = 0, bestGain = tuning_.rowsAScrollSaves - 1;
    for (int by = 1; by < rows_; ++by) {
      auto moved = [&](int r) {
        return shows_[r + by] >= 0 &&
               std::memcmp(previous + shows_[r + by] * rowBytes, cells + r * rowBytes, rowBytes) == 0;
      };
      int row = 0;
      while (row + by < rows_) {
        if (!changed_[row] || !moved(row)) {
          ++row;
          continue;
        }
        const int top = row;
        int gain = 0;
        for (; row + by < rows_ && moved(row); ++row) gain += changed_[row];
        if (gain > bestGain) {
          bestGain = gain;
          bestBy = by;
          bestTop = top;
          bestBottom = row - 1 + by;
        }
      }
    }
    if (bestBy == 0) return;
    ScrollRows(bestTop, bestBottom, bestBy, out);
    for (int row = bestTop; row <= bestBottom; ++row) changed_[row] = RowChanged(previous, cells, row);
  }
}

// Rows top..bottom move up `by` on the terminal; the rows that come in at
// the foot are blank and drawn afresh.
void FrameEncoder::ScrollRows(int top, int bottom, int by, std::string& out) {
  PlainStyle(out);  // the rows coming in blank in the terminal's own colours
  out += FormatCapability(codes_.scrollRegion, top, bottom);
  AppendCursorMove(codes_, bottom, 0, out);
  for (int i = 0; i < by; ++i) out += codes_.scrollForward;
  out += FormatCapability(codes_.scrollRegion, 0, terminalRows_ - 1);
  row_ = -1;  // csr leaves the cursor where the terminal likes
  for (int row = top; row <= bottom - by; ++row) shows_[row] = shows_[row + by];
  for (int row = bottom - by + 1; row <= bottom; ++row) shows_[row] = -1;
}

void FrameEncoder::PlaceCursor(const FrameCursor& cursor, std::string& out) {
  CursorShape shape = cursor.shape;
  if (cursor.row < 0 || cursor.row >= rows_ || cursor.column < 0 || cursor.column >= columns_)
    shape = CursorShape::kHidden;
  const int visible = shape == CursorShape::kHidden ? 0 : 1;
  if (visible) {
    cursorRow_ = cursor.row;
    cursorColumn_ = cursor.column;
    MoveTo(cursorRow_, cursorColumn_, out);
  }
  if (visible != cursorVisible_) {
    out += visible ? codes_.cursorNormal : codes_.cursorHidden;
    cursorVisible_ = visible;
    // Showing the cursor (cnorm) may reset its shape in some terminals.
    if (visible) shapeSent_ = CursorShape::kHidden;
  }
  // The shape does not depend on what was drawn before it.
  if (codes_.setCursorShape.empty() || shape == CursorShape::kHidden || shape == shapeSent_) return;
  // DECSCUSR: 1 blinking block, 3 blinking underline, as the PC's cursor.
  out += FormatCapability(codes_.setCursorShape, shape == CursorShape::kUnderline ? 3 : 1);
  shapeSent_ = shape;
  shapeChanged_ = true;
}

void FrameEncoder::WriteText(int row, int column, const std::string& text, bool reverse, std::string& out) {
  MoveTo(row, column, out);
  if (reverse) SetStyle(kReverseText, out);
  else PlainStyle(out);
  if (!utf8_ && lineDrawing_ != 0) {
    out += codes_.exitAcs;
    lineDrawing_ = 0;
  }
  out += text;
  row_ = -1;
}

void FrameEncoder::ClearToEndOfRow(std::string& out) {
  out += codes_.sgr0;
  style_ = -1;
  out += codes_.clearToEol;
}

void FrameEncoder::ReturnCursor(std::string& out) {
  if (cursorVisible_ == 1) MoveTo(cursorRow_, cursorColumn_, out);
}

void FrameEncoder::HideCursor(std::string& out) {
  if (cursorVisible_ != 0) out += codes_.cursorHidden;
  cursorVisible_ = 0;
}

void FrameEncoder::Release(std::string& out) {
  if (shapeChanged_) {
    if (!codes_.resetCursorShape.empty()) out += codes_.resetCursorShape;
    else if (!codes_.setCursorShape.empty()) out += FormatCapability(codes_.setCursorShape, 0);
  }
  out += codes_.cursorNormal;
  out += codes_.sgr0;
  if (lineDrawing_ != 0) out += codes_.exitAcs;
  style_ = -1;
  lineDrawing_ = -1;
  row_ = -1;
  cursorVisible_ = -1;
  shapeSent_ = CursorShape::kHidden;
}
