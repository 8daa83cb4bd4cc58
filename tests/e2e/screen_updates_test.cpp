// The terminal is drawn a frame at a time with only what changed: the
// areas' rows moved by the terminal itself where they scrolled, unchanged
// cells rewritten where that is shorter than a cursor move. Whatever the
// frames were, the terminal must end with the screen that one drawing of it
// from a blank terminal gives.
#include <cstdio>
#include <string>
#include <vector>

#include "tests/e2e/portlux_fixture.h"

namespace {

struct Screen {
  std::vector<Cell> cells;  // rows 1-26, columns 1-80
};

Screen Snapshot(const VtermSession& term) {
  Screen s;
  for (int row = 1; row <= 26; ++row)
    for (int col = 1; col <= 80; ++col) s.cells.push_back(term.CellAt(row, col));
  return s;
}

// The first cell where the two differ, as "row R column C", or "".
std::string FirstDifference(const Screen& a, const Screen& b) {
  for (size_t i = 0; i < a.cells.size(); ++i)
    if (!SameCell(a.cells[i], b.cells[i]))
      return "row " + std::to_string(i / 80 + 1) + " column " + std::to_string(i % 80 + 1);
  return "";
}

bool AsksToEnlarge(const VtermSession& term) { return term.ScreenContains("Please enlarge it"); }

// A terminal type, and the locale (line drawing by UTF-8 or by the
// terminal's own set).
struct Terminal {
  const char* name;
  const char* term;
  const char* lang;
};

class ScreenUpdatesTest : public PortluxE2e, public testing::WithParamInterface<Terminal> {};

TEST_P(ScreenUpdatesTest, SmallFramesEndOnTheScreenOneFullDrawingGives) {
  RunOptions options;
  options.term = GetParam().term;
  options.lang = GetParam().lang;
  ASSERT_TRUE(StartToMainScreen(options));
  ASSERT_TRUE(WaitForLineOpen());

  // A line at a time, each shown before the next is sent: both areas
  // scroll by a line or so a frame, with glyphs of both halves of the code
  // page and the count changing.
  int count = 0;
  auto send = [&](const std::string& bytes) {
    line_.Write(bytes);
    count += static_cast<int>(bytes.size());
    char shown[8];
    std::snprintf(shown, sizeof shown, "%5d", count);
    return WaitForCount(kInColumn, shown);
  };
  for (int i = 0; i < 24; ++i)
    ASSERT_TRUE(send("line " + std::to_string(i) + " \x01\xDB\xB0\xC9" + std::string(i % 5, 'x') + "\r\n"));
  // Every byte value once (the bell, the controls, the line drawing).
  std::string everyByte;
  for (int b = 0; b < 256; ++b) everyByte += static_cast<char>(b);
  ASSERT_TRUE(send(everyByte));
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(send("tail " + std::to_string(i) + "\r\n"));
  const Screen drawnInFrames = Snapshot(term_);

  // Too small, the program clears the terminal for its request; large
  // enough again, it draws all of the screen on the blank terminal.
  term_.Resize(60, 20);
  ASSERT_TRUE(term_.WaitFor([&] { return AsksToEnlarge(term_); }, "the request to enlarge"));
  term_.Resize(80, 26);
  std::string difference;
  EXPECT_TRUE(term_.WaitFor(
      [&] {
        difference = FirstDifference(drawnInFrames, Snapshot(term_));
        return difference.empty();
      },
      "the screen as the frames left it"))
      << "first difference at " << difference << "\n" << term_.Dump();
}

const Terminal kTerminals[] = {
    {"Colours16", "xterm-256color", "C.UTF-8"},
    {"Colours8", "xterm", "C.UTF-8"},              // bright colours as bold
    {"LineDrawingSet", "tmux-256color", "C"},      // sgr0 ends the line-drawing set
    {"NoColours", "vt100", "C"},                   // attributes only
};
INSTANTIATE_TEST_SUITE_P(Terminals, ScreenUpdatesTest, testing::ValuesIn(kTerminals),
                         [](const testing::TestParamInfo<Terminal>& p) { return p.param.name; });

}  // namespace
