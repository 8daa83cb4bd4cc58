// Attribute bytes and the cursor in terminal terms.
#include <gtest/gtest.h>

#include <string>

#include "platform/host/display_mapping.h"

namespace {

struct StyleCase {
  uint8_t attribute;
  ColourDepth depth;
  short pair;
  attr_t attrs;
  bool blank;
};

TEST(DisplayMapping, AttributeStyles) {
  using D = ColourDepth;
  const StyleCase cases[] = {
      // 16 colours: pair = bg * 16 + fg; blink as A_BLINK.
      {0x07, D::k16, 7, A_NORMAL, false},
      {0x0F, D::k16, 15, A_NORMAL, false},
      {0x09, D::k16, 9, A_NORMAL, false},
      {0x70, D::k16, 112, A_NORMAL, false},
      {0x1E, D::k16, 30, A_NORMAL, false},
      {0x8F, D::k16, 15, A_BLINK, false},
      // Foreground = background: a blank in another pair of that background.
      {0x00, D::k16, 7, A_NORMAL, true},
      {0x77, D::k16, 112, A_NORMAL, true},
      {0x44, D::k16, 4 * 16 + 3, A_NORMAL, true},
      // 8 colours: bright foregrounds bold.
      {0x07, D::k8, 7, A_NORMAL, false},
      {0x0F, D::k8, 7, A_BOLD, false},
      {0x09, D::k8, 1, A_BOLD, false},
      {0x70, D::k8, 56, A_NORMAL, false},
      {0x7F, D::k8, 63, A_BOLD, false},  // white on light grey is not blank
      {0xCE, D::k8, 4 * 8 + 6, A_BOLD | A_BLINK, false},
      {0x08, D::k8, 7, A_DIM, false},  // dark grey on black would need pair 0
      {0x00, D::k8, 7, A_NORMAL, true},
      // Monochrome: MDA attributes in the terminal's own colours.
      {0x07, D::kMono, 0, A_NORMAL, false},
      {0x0F, D::kMono, 0, A_BOLD, false},
      {0x01, D::kMono, 0, A_UNDERLINE, false},
      {0x09, D::kMono, 0, A_UNDERLINE | A_BOLD, false},
      {0x81, D::kMono, 0, A_UNDERLINE | A_BLINK, false},
      {0x11, D::kMono, 0, A_NORMAL, false},  // underline only on a black background
      {0x87, D::kMono, 0, A_BLINK, false},
      {0x70, D::kMono, 0, A_REVERSE, false},
      {0x78, D::kMono, 0, A_REVERSE, false},
      {0xF0, D::kMono, 0, A_REVERSE | A_BLINK, false},
      {0x00, D::kMono, 0, A_NORMAL, true},
      {0x08, D::kMono, 0, A_NORMAL, true},
      {0x80, D::kMono, 0, A_NORMAL, true},
      {0x88, D::kMono, 0, A_NORMAL, true},
  };
  for (const StyleCase& c : cases) {
    SCOPED_TRACE("attribute " + std::to_string(c.attribute) + " depth " + std::to_string(int(c.depth)));
    const CellStyle style = StyleForAttribute(c.attribute, c.depth);
    EXPECT_EQ(style.pair, c.pair);
    EXPECT_EQ(style.attrs, c.attrs);
    EXPECT_EQ(style.blank, c.blank);
  }
}

// Every attribute gets a pair that SetUpColours initialised with the
// attribute's own colours, and never pair 0 (the terminal's defaults).
TEST(DisplayMapping, ColourPairsCarryTheAttributesColours) {
  for (ColourDepth depth : {ColourDepth::k16, ColourDepth::k8}) {
    for (int attribute = 0; attribute < 256; ++attribute) {
      SCOPED_TRACE(attribute);
      const CellStyle style = StyleForAttribute(static_cast<uint8_t>(attribute), depth);
      int fg = -1, bg = -1;
      ASSERT_TRUE(ColoursOfPair(style.pair, depth, fg, bg)) << "pair " << style.pair;
      EXPECT_EQ(bg, (attribute >> 4) & 7);
      if (!style.blank && !(style.attrs & A_DIM)) {
        EXPECT_EQ(fg, depth == ColourDepth::k16 ? attribute & 15 : attribute & 7);
      }
    }
  }
}

TEST(DisplayMapping, PcColoursInCursesOrder) {
  EXPECT_EQ(CursesColourOf(0), COLOR_BLACK);
  EXPECT_EQ(CursesColourOf(1), COLOR_BLUE);
  EXPECT_EQ(CursesColourOf(3), COLOR_CYAN);
  EXPECT_EQ(CursesColourOf(4), COLOR_RED);
  EXPECT_EQ(CursesColourOf(6), COLOR_YELLOW);
  EXPECT_EQ(CursesColourOf(9), COLOR_BLUE + 8);
  EXPECT_EQ(CursesColourOf(14), COLOR_YELLOW + 8);
}

TEST(DisplayMapping, CursorShapes) {
  struct {
    uint8_t start, end;
    bool mono;
    CursorShape shape;
  } const cases[] = {
      {6, 7, false, CursorShape::kUnderline},   // the colour BIOS default
      {4, 7, false, CursorShape::kUnderline},   // exactly half
      {3, 7, false, CursorShape::kBlock},
      {0, 7, false, CursorShape::kBlock},
      {12, 13, true, CursorShape::kUnderline},  // the monochrome default
      {0, 13, true, CursorShape::kBlock},
      {0, 13, false, CursorShape::kBlock},      // past the cell: clipped to it
      {7, 6, false, CursorShape::kHidden},
      {0x20, 7, false, CursorShape::kHidden},
      {0x26, 7, false, CursorShape::kHidden},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ShapeOfCursor(c.start, c.end, c.mono), c.shape) << int{c.start} << "-" << int{c.end};
}

TEST(DisplayMapping, EnlargeRequestWrapsToTheTerminal) {
  const std::string full = "Portlux needs a terminal of at least 80 x 24; this one is 60 x 20. Please enlarge it.";
  std::vector<std::string> wide = EnlargeRequest(60, 20, 200);
  ASSERT_EQ(wide.size(), 1u);
  EXPECT_EQ(wide[0], full);

  std::vector<std::string> lines = EnlargeRequest(60, 20, 30);
  std::string joined;
  for (const std::string& line : lines) {
    EXPECT_LE(line.size(), 30u);
    joined += (joined.empty() ? "" : " ") + line;
  }
  EXPECT_EQ(joined, full);
  EXPECT_GT(lines.size(), 2u);

  for (const std::string& line : EnlargeRequest(8, 3, 8)) EXPECT_LE(line.size(), 8u);
}

TEST(DisplayMapping, LineDrawingForTerminalsNotInUtf8) {
  struct {
    uint8_t code;
    char acs;
  } const cases[] = {
      // The main screen's double frame, its title tees and a single frame.
      {0xC9, 'l'}, {0xBB, 'k'}, {0xC8, 'm'}, {0xBC, 'j'}, {0xCD, 'q'}, {0xBA, 'x'},
      {0xB5, 'u'}, {0xC6, 't'}, {0xDA, 'l'}, {0xC4, 'q'}, {0xB3, 'x'}, {0xC5, 'n'},
      {0xCE, 'n'}, {0xCB, 'w'}, {0xCA, 'v'}, {0xB1, 'a'}, {0xDB, '0'}, {0xF8, 'f'},
      {0x1A, '+'},
      // No piece of the set: the ASCII stand-in is used.
      {0x00, 0}, {0x41, 0}, {0x82, 0}, {0xDC, 0}, {0xFE, 0}, {0x01, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(LineDrawingOf(c.code), c.acs) << int{c.code};
}

}  // namespace
