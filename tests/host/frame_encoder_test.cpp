// Whatever the frames, the terminal shows each one as it is: seeded random
// frames go through the encoder into a terminal emulator (libvterm), and
// after every frame each cell on the emulated screen is the frame's glyph
// in the frame's style, the cursor is where and as the frame says, and the
// rows beyond the frame hold what was written there. The frames have bands
// of rows that scroll (so that the terminal is made to move them), scattered
// cells, every third cell of a row changing, colour and monochrome
// attributes, every code page 437 code, whole redraws, cursor moves and
// shapes, and text on the row below the frame. The codes are each terminal
// type's own, looked up in terminfo.
#include "platform/host/frame_encoder.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <vterm.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/host/capability_format.h"
#include "platform/host/curses_wide.h"
#include "platform/host/terminal_codes.h"
#include "platform/pc/cp437.h"

namespace {

// A cell as the emulator shows it: colours as curses numbers, -1 for the
// terminal's own.
struct ShownCell {
  char32_t glyph = U' ';
  int fg = -1, bg = -1;
  bool bold = false, blink = false, underline = false, reverse = false;
  bool operator==(const ShownCell&) const = default;
};

std::string Describe(const ShownCell& c) {
  char text[96];
  std::snprintf(text, sizeof text, "U+%04X fg %d bg %d%s%s%s%s", static_cast<unsigned>(c.glyph), c.fg, c.bg,
                c.bold ? " bold" : "", c.blink ? " blink" : "", c.underline ? " underline" : "",
                c.reverse ? " reverse" : "");
  return text;
}

// libvterm fed in-process, with the cursor's visibility and shape.
class Emulator {
 public:
  Emulator(int rows, int columns) : columns_(columns), vt_(vterm_new(rows, columns)) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    static const VTermScreenCallbacks callbacks = [] {
      VTermScreenCallbacks c{};
      c.settermprop = OnTermProp;
      return c;
    }();
    vterm_screen_set_callbacks(screen_, &callbacks, this);
    vterm_screen_reset(screen_, 1);
  }
  ~Emulator() { vterm_free(vt_); }
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  void Feed(const std::string& bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

  ShownCell At(int row, int column) const {
    VTermScreenCell c{};
    vterm_screen_get_cell(screen_, VTermPos{row, column}, &c);
    ShownCell shown;
    shown.glyph = c.chars[0] ? static_cast<char32_t>(c.chars[0]) : U' ';
    shown.fg = VTERM_COLOR_IS_DEFAULT_FG(&c.fg) ? -1 : c.fg.indexed.idx;
    shown.bg = VTERM_COLOR_IS_DEFAULT_BG(&c.bg) ? -1 : c.bg.indexed.idx;
    shown.bold = c.attrs.bold;
    shown.blink = c.attrs.blink;
    shown.underline = c.attrs.underline != 0;
    shown.reverse = c.attrs.reverse;
    return shown;
  }
  VTermPos Cursor() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos;
  }
  bool CursorVisible() const { return cursorVisible_; }
  int CursorShape() const { return cursorShape_; }
  std::string Row(int row) const {
    std::string text;
    for (int column = 0; column < columns_; ++column) AppendUtf8(text, At(row, column).glyph);
    return text;
  }

 private:
  static int OnTermProp(VTermProp prop, VTermValue* value, void* user) {
    auto* self = static_cast<Emulator*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) self->cursorVisible_ = value->boolean != 0;
    if (prop == VTERM_PROP_CURSORSHAPE) self->cursorShape_ = value->number;
    return 1;
  }

  int columns_;
  VTerm* vt_;
  VTermScreen* screen_ = nullptr;
  bool cursorVisible_ = true;
  int cursorShape_ = VTERM_PROP_CURSORSHAPE_BLOCK;
};

// What the VT100 line-drawing set shows for `c`, as the emulator draws it.
char32_t LineDrawingGlyph(char c) {
  Emulator scratch(1, 2);
  scratch.Feed(std::string("\x1b(0") + c);
  return scratch.At(0, 0).glyph;
}

// A terminal type as the program finds it: the colours it uses there, and
// the locale (UTF-8, or the terminal's line-drawing set and ASCII).
struct TerminalType {
  const char* term;
  ColourDepth colours;
  bool utf8;
};

// The frame's size and the terminal's.
struct Geometry {
  int rows, columns;
  int terminalRows, terminalColumns;
};

struct Case {
  TerminalType type;
  Geometry geometry;
  uint32_t seed;
};

// The codes of `term`, as Open looks them up.
bool LookUp(const char* term, ColourDepth colours, TerminalCodes& codes, std::string& enableSets) {
  int found = 0;
  if (setupterm(term, STDERR_FILENO, &found) != OK) return false;
  codes = LoadTerminalCodes(colours);
  // ncurses' set-up sends enacs, which makes the line-drawing set the
  // second one (vt100, tmux).
  enableSets = Capability("enacs");
  del_curterm(cur_term);
  return true;
}

using Frame = std::vector<uint8_t>;

// Seeded frames: each step changes the last frame in a few of the ways a
// screen changes.
class Frames {
 public:
  Frames(uint32_t seed, int rows, int columns) : random_(seed), rows_(rows), columns_(columns), frame_(Bytes()) {
    // Every code once and again, in runs of attributes.
    for (int i = 0; i < rows_ * columns_; ++i) {
      frame_[2 * i] = static_cast<uint8_t>(i);
      frame_[2 * i + 1] = static_cast<uint8_t>(0x07 + 0x10 * (i / 256));
    }
    // Two bands that scroll, as a screen's areas do, and sometimes one
    // band of any rows.
    const int middle = rows_ / 2;
    bands_ = {{1, middle - 2}, {middle + 1, rows_ - 2}};
  }

  const Frame& Current() const { return frame_; }

  const Frame& Next() {
    const int changes = Pick(1, 3);
    for (int i = 0; i < changes; ++i) {
      switch (Pick(0, 9)) {
        case 0: case 1: case 2: {
          const auto [top, bottom] = bands_[Pick(0, 1)];
          ScrollBand(top, bottom, Pick(1, 3));
          break;
        }
        case 3: {
          const int top = Pick(0, rows_ - 2);
          ScrollBand(top, Pick(top + 1, rows_ - 1), Pick(1, 4));
          break;
        }
        case 4: case 5:
          for (int n = Pick(1, 12); n > 0; --n) SetCell(Pick(0, rows_ - 1), Pick(0, columns_ - 1));
          break;
        case 6: {
          const int row = Pick(0, rows_ - 1);
          for (int column = Pick(0, 2); column < columns_; column += 3) SetCell(row, column);
          break;
        }
        case 7:
          for (int row = Pick(0, rows_ - 1), n = Pick(1, 6); n > 0 && row < rows_; --n, ++row) FillRow(row);
          break;
        default: break;  // as it was: only the cursor may move
      }
    }
    return frame_;
  }

  int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

 private:
  Frame Bytes() const { return Frame(static_cast<size_t>(2 * rows_ * columns_)); }
  uint8_t* Cell(int row, int column) { return &frame_[2 * (row * columns_ + column)]; }

  // Attributes: any byte, or one the monochrome adapter gives a meaning
  // (invisible, reverse, underline, bright, blinking).
  uint8_t Attribute() {
    static constexpr uint8_t kMono[] = {0x00, 0x01, 0x07, 0x08, 0x09, 0x0F, 0x70, 0x78, 0x80, 0x87, 0x88, 0xF0, 0xF8};
    if (Pick(0, 2) == 0) return kMono[Pick(0, sizeof kMono - 1)];
    return static_cast<uint8_t>(Pick(0, 255));
  }
  void SetCell(int row, int column) {
    Cell(row, column)[0] = static_cast<uint8_t>(Pick(0, 255));
    Cell(row, column)[1] = Attribute();
  }
  // A line of text in one attribute, or cells of any kind.
  void FillRow(int row) {
    if (Pick(0, 1) == 0) {
      for (int column = 0; column < columns_; ++column) SetCell(row, column);
      return;
    }
    const uint8_t attribute = Attribute();
    const int length = Pick(0, columns_);
    for (int column = 0; column < columns_; ++column) {
      Cell(row, column)[0] = column < length ? static_cast<uint8_t>(Pick(0x20, 0x7E)) : ' ';
      Cell(row, column)[1] = attribute;
    }
  }
  void ScrollBand(int top, int bottom, int by) {
    if (by > bottom - top) by = bottom - top;
    if (by <= 0) return;
    const size_t rowBytes = 2 * static_cast<size_t>(columns_);
    std::memmove(Cell(top, 0), Cell(top + by, 0), rowBytes * (bottom - top + 1 - by));
    for (int row = bottom - by + 1; row <= bottom; ++row) FillRow(row);
  }

  std::mt19937 random_;
  int rows_, columns_;
  Frame frame_;
  std::vector<std::pair<int, int>> bands_;
};

class FrameEncoderTest : public testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    const Case& c = GetParam();
    ASSERT_TRUE(LookUp(c.type.term, c.type.colours, codes_, enableSets_)) << c.type.term;
    for (int code = 0; code < 256; ++code) expectedGlyph_[code] = GlyphOf(static_cast<uint8_t>(code));
  }

  // The glyph the terminal should show for `code`: itself in UTF-8; else
  // the line-drawing set's piece where the terminal has it, else ASCII.
  char32_t GlyphOf(uint8_t code) const {
    if (GetParam().type.utf8) return Cp437ToUnicode(code);
    const char piece = LineDrawingOf(code);
    const char drawn = piece ? codes_.lineDrawing[static_cast<unsigned char>(piece)] : 0;
    if (drawn != 0 && !codes_.enterAcs.empty()) return LineDrawingGlyph(drawn);
    return static_cast<unsigned char>(Cp437ToAscii(code));
  }

  ShownCell Expected(uint8_t code, uint8_t attribute, ColourDepth depth) const {
    const CellStyle style = StyleForAttribute(attribute, depth);
    ShownCell cell;
    cell.glyph = style.blank ? U' ' : expectedGlyph_[code];
    cell.bold = style.attrs & A_BOLD;
    cell.blink = style.attrs & A_BLINK;
    cell.underline = style.attrs & A_UNDERLINE;
    cell.reverse = style.attrs & A_REVERSE;
    int fg, bg;
    if (ColoursOfPair(style.pair, depth, fg, bg)) {
      cell.fg = CursesColourOf(fg);
      cell.bg = CursesColourOf(bg);
    }
    return cell;
  }

  // Whether the emulator shows `frame` in `depth`, `belowFrame` in reverse
  // on the row under it and the rest blank, and the cursor.
  testing::AssertionResult Shows(const Emulator& terminal, const Frame& frame, ColourDepth depth,
                                 const std::string& belowFrame, const FrameCursor& cursor) const {
    const Geometry& g = GetParam().geometry;
    for (int row = 0; row < g.rows; ++row)
      for (int column = 0; column < g.columns; ++column) {
        const uint8_t* cell = &frame[2 * (row * g.columns + column)];
        const ShownCell shown = terminal.At(row, column);
        const ShownCell expected = Expected(cell[0], cell[1], depth);
        if (shown != expected)
          return testing::AssertionFailure()
                 << "row " << row << " column " << column << " (code " << int(cell[0]) << ", attribute "
                 << int(cell[1]) << ") shows " << Describe(shown) << ", not " << Describe(expected)
                 << "\nthe row: " << terminal.Row(row);
      }
    for (int row = g.rows; row < g.terminalRows; ++row) {
      const std::string text = row == g.rows ? belowFrame : "";
      for (int column = 0; column < g.terminalColumns; ++column) {
        const bool inText = column < static_cast<int>(text.size());
        const ShownCell shown = terminal.At(row, column);
        if (shown.glyph != static_cast<char32_t>(inText ? text[column] : ' ') || shown.reverse != inText)
          return testing::AssertionFailure() << "row " << row << " column " << column << " beyond the frame shows "
                                             << Describe(shown) << "\nthe row: " << terminal.Row(row);
      }
    }
    const bool visible = cursor.shape != CursorShape::kHidden && cursor.row < g.rows && cursor.column < g.columns;
    // vt100 cannot hide its cursor, nor change its shape.
    if (!codes_.cursorHidden.empty() && terminal.CursorVisible() != visible)
      return testing::AssertionFailure() << "the cursor is " << (visible ? "hidden" : "shown");
    if (!visible) return testing::AssertionSuccess();
    const VTermPos at = terminal.Cursor();
    if (at.row != cursor.row || at.col != cursor.column)
      return testing::AssertionFailure() << "the cursor is at row " << at.row << " column " << at.col << ", not "
                                         << cursor.row << ", " << cursor.column;
    const int shape =
        cursor.shape == CursorShape::kBlock ? VTERM_PROP_CURSORSHAPE_BLOCK : VTERM_PROP_CURSORSHAPE_UNDERLINE;
    if (!codes_.setCursorShape.empty() && terminal.CursorShape() != shape)
      return testing::AssertionFailure() << "the cursor's shape is " << terminal.CursorShape() << ", not " << shape;
    return testing::AssertionSuccess();
  }

  TerminalCodes codes_;
  std::string enableSets_;
  char32_t expectedGlyph_[256] = {};
};

constexpr int kFrames = 400;

TEST_P(FrameEncoderTest, EveryFrameIsShownAsItIs) {
  const Case& c = GetParam();
  const Geometry& g = c.geometry;
  const uint32_t seed = c.seed;
  Emulator terminal(g.terminalRows, g.terminalColumns);
  terminal.Feed(enableSets_);
  FrameEncoder encoder(codes_, c.type.utf8, g.rows, g.columns);
  encoder.SetTerminalSize(g.terminalRows, g.terminalColumns);
  const std::string scrollRegionBack = FormatCapability(codes_.scrollRegion, 0, g.terminalRows - 1);

  Frames frames(seed, g.rows, g.columns);
  Frame previous;
  ColourDepth depth = c.type.colours;
  std::string belowFrame;  // the text on the row under the frame, "" while blank
  int scrolled = 0;
  for (int n = 0; n < kFrames; ++n) {
    const Frame& frame = n == 0 ? frames.Current() : frames.Next();
    // A monochrome display now and then; now and then the terminal's
    // contents not known (a resize, a continue).
    if (frames.Pick(0, 40) == 0) depth = depth == ColourDepth::kMono ? c.type.colours : ColourDepth::kMono;
    const bool forget = n == 0 || frames.Pick(0, 60) == 0;
    // Now and then beyond the frame, which hides it.
    constexpr CursorShape kShapes[] = {CursorShape::kHidden, CursorShape::kUnderline, CursorShape::kBlock};
    const FrameCursor cursor{frames.Pick(0, g.rows), frames.Pick(0, g.columns), kShapes[frames.Pick(0, 2)]};

    std::string out;
    if (encoder.EncodeFrame(forget ? nullptr : previous.data(), frame.data(), depth, cursor, out)) belowFrame.clear();
    if (!scrollRegionBack.empty() && out.find(scrollRegionBack) != std::string::npos) ++scrolled;
    // Text under the frame, as the status line is written.
    if (g.terminalRows > g.rows && frames.Pick(0, 9) == 0) {
      belowFrame = "frame " + std::to_string(n);
      belowFrame.resize(static_cast<size_t>(g.terminalColumns - 1), ' ');
      encoder.WriteText(g.rows, 0, belowFrame, true, out);
      encoder.ClearToEndOfRow(out);
      encoder.ReturnCursor(out);
    }
    terminal.Feed(out);
    previous = frame;

    ASSERT_TRUE(Shows(terminal, frame, depth, belowFrame, cursor))
        << c.type.term << ", frame " << n << " of seed " << seed;
  }
  // The bands' scrolls were the terminal's to do, in a good share of frames.
  if (!scrollRegionBack.empty()) {
    EXPECT_GT(scrolled, kFrames / 4);
  }
}

// The terminal types the end-to-end tests run the program on, each in both
// locales; the program's 25 rows under a status row, a frame that reaches
// the terminal's foot, and one in a larger terminal.
constexpr TerminalType kTypes[] = {
    {"xterm-256color", ColourDepth::k16, true}, {"xterm-256color", ColourDepth::k16, false},
    {"xterm", ColourDepth::k8, true},           {"xterm", ColourDepth::k8, false},
    {"tmux-256color", ColourDepth::k16, true},  {"tmux-256color", ColourDepth::k16, false},
    {"vt100", ColourDepth::kMono, true},        {"vt100", ColourDepth::kMono, false},
};
constexpr Geometry kGeometries[] = {{25, 80, 26, 80}, {24, 80, 24, 80}, {25, 80, 30, 100}};

std::vector<Case> Cases() {
  std::vector<Case> cases;
  for (const TerminalType& type : kTypes)
    for (const Geometry& geometry : kGeometries)
      cases.push_back({type, geometry, static_cast<uint32_t>(cases.size() + 1)});
  return cases;
}

std::string CaseName(const testing::TestParamInfo<Case>& info) {
  std::string name = info.param.type.term;
  for (char& ch : name)
    if (ch == '-') ch = '_';
  name += info.param.type.utf8 ? "_Utf8_" : "_Ascii_";
  name += std::to_string(info.param.geometry.rows) + "In" + std::to_string(info.param.geometry.terminalRows) + "x" +
          std::to_string(info.param.geometry.terminalColumns);
  return name;
}

INSTANTIATE_TEST_SUITE_P(TerminalTypes, FrameEncoderTest, testing::ValuesIn(Cases()), CaseName);

}  // namespace
