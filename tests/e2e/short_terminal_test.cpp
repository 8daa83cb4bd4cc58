// A terminal of 80 x 24 shows rows 1 to 24 of the 25-row screen: every
// screen the program draws, compared cell by cell with the same screen on
// a terminal of 80 x 25, has all of its text in place; a resize between 24
// and 25 rows redraws at once, in a flood too; below 24 rows the request to
// enlarge names the size.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/e2e/portlux_fixture.h"

namespace {

// Box drawing, block elements and shades: what frames, shadows and the
// logo are drawn with.
bool IsDrawing(const Cell& c) { return c.glyph >= U'\u2500' && c.glyph <= U'\u259F'; }
bool IsText(const Cell& c) {
  if (c.glyph == U' ') return !c.bg.isDefault && c.bg.pc != kBlack;  // a field, a bar
  return !IsDrawing(c);
}

using Rows = std::vector<std::vector<Cell>>;  // [row - 1][column - 1]

Rows Snapshot(const VtermSession& term, int rows) {
  Rows s(static_cast<size_t>(rows));
  for (int row = 1; row <= rows; ++row)
    for (int col = 1; col <= 80; ++col) s[static_cast<size_t>(row - 1)].push_back(term.CellAt(row, col));
  return s;
}

std::string Where(size_t row, size_t col) {
  return "row " + std::to_string(row + 1) + " column " + std::to_string(col + 1);
}

// Where the 24 rows `shown` lose or move a cell of the 25 rows `full`, or
// "": rows 1 to 23 as they are; on row 24 each text cell of row 25 in its
// column, and row 24's own cells wherever row 25 has no text over them (a
// blank between words of row 25 belongs to its text).
std::string Lost(const Rows& full, const Rows& shown) {
  for (size_t row = 0; row < 23; ++row)
    for (size_t col = 0; col < 80; ++col)
      if (!SameCell(full[row][col], shown[row][col])) return Where(row, col);
  const std::vector<Cell>& last = full[24];
  auto insideText = [&](size_t col) {
    bool left = false, right = false;
    for (size_t c = col; c-- > 0 && !IsDrawing(last[c]) && !left;) left = IsText(last[c]);
    for (size_t c = col + 1; c < 80 && !IsDrawing(last[c]) && !right; ++c) right = IsText(last[c]);
    return left && right;
  };
  for (size_t col = 0; col < 80; ++col) {
    if (IsText(last[col])) {
      if (!SameCell(last[col], shown[23][col])) return "row 25's " + Where(24, col);
    } else if (!insideText(col) && !SameCell(full[23][col], shown[23][col])) {
      return Where(23, col);
    }
  }
  return "";
}

// The first cell where two snapshots of the same size differ, or "".
std::string FirstDifference(const Rows& a, const Rows& b) {
  for (size_t row = 0; row < a.size(); ++row)
    for (size_t col = 0; col < 80; ++col)
      if (!SameCell(a[row][col], b[row][col])) return Where(row, col);
  return "";
}

class ShortTerminalE2e : public PortluxE2e {
 protected:
  // The program's request to enlarge clears the terminal; at cols x rows
  // then all of the screen is drawn, its last cell (in the PC's black,
  // never the terminal's default colours) last.
  testing::AssertionResult DrawnWholeAt(int rows) {
    term_.Resize(60, 20);
    testing::AssertionResult asked =
        term_.WaitFor([&] { return term_.ScreenContains("Please enlarge it"); }, "the request to enlarge");
    if (!asked) return asked;
    term_.Resize(80, rows);
    return term_.WaitFor([&] { return !term_.CellAt(rows, 80).bg.isDefault; },
                         "the screen drawn at 80 x " + std::to_string(rows));
  }

  // The terminal at 80 x `rows` ends with `screen`.
  testing::AssertionResult Shows(const Rows& screen, const std::string& what) {
    std::string difference;
    testing::AssertionResult r = term_.WaitFor(
        [&] {
          difference = FirstDifference(screen, Snapshot(term_, static_cast<int>(screen.size())));
          return difference.empty();
        },
        what);
    if (!r) r << "first difference at " << difference;
    return r;
  }

  // The screen shown now, drawn whole at 80 x 25 and then at 80 x 24: the
  // 24 rows lose nothing but frame lines. Ends at 80 x 25, the screen
  // drawn again at once.
  void ExpectNothingLostAt24(const std::string& what) {
    SCOPED_TRACE(what);
    ASSERT_TRUE(DrawnWholeAt(25));
    const Rows full = Snapshot(term_, 25);
    const std::string fullDump = term_.Dump();
    ASSERT_TRUE(DrawnWholeAt(24));
    const std::string lost = Lost(full, Snapshot(term_, 24));
    EXPECT_EQ(lost, "") << "at 80 x 24:\n" << term_.Dump() << "at 80 x 25:\n" << fullDump;

    term_.Resize(80, 25);
    EXPECT_TRUE(Shows(full, "the 25 rows again"));
  }
};

TEST_F(ShortTerminalE2e, EveryScreenKeepsItsTextOnTwentyFourRows) {
  RunOptions options;
  options.rows = 25;
  ASSERT_TRUE(Start(options));
  ASSERT_TRUE(term_.WaitForText(13, 14, " Communications port number (1 or 2): "));
  ExpectNothingLostAt24("the logo, the banner and the parameters dialog");
  ASSERT_TRUE(PassStartupDialog());
  ExpectNothingLostAt24("the main screen");

  // Each step's keys, and a text the screen they lead to shows at a row
  // and column.
  struct Step {
    const char* what;
    const char* keys;
    int row, col;
    const char* text;
  };
  const Step steps[] = {
      {"the line parameters dialog", "\x1bp", 13, 14, " Communications port number (1 or 2): "},
      {"the main screen after it", "\r\r\r\r\r\r", 13, 1, kStatusKeys},
      {"the input filters dialog", "\x1b" "f", 11, 12, " AND filter for incoming characters (0-FFh): "},
      {"the main screen after it", "\r\r\r", 13, 1, kStatusKeys},
      {"the transmit-file prompt", "\x1bt", 12, 2, " File to transmit (ESC to exit): "},
      {"the main screen after it", "\x1b", 13, 1, kStatusKeys},
      {"the macro menu", "\x1bm", 9, 22, " [M]acro key define/change."},
      {"the macro define window over the key codes", "m", 2, 2, " Define/change which macro"},
      {"the macro menu after it", "\x1b", 11, 22, " [S]ave macro definitions to file."},
      {"the macros' display", "d", 17, 28, "Press any key to exit..."},
      {"the macro file prompt", "x" "l", 11, 33, " Load Macro File "},
      {"the macro menu after it", "\x1b", 11, 22, " [S]ave macro definitions to file."},
      {"the first help page", "r" "\x1bh", 24, 24, "Press any key to continue..."},
      {"the last help page", "xy", 24, 26, "Press any key to exit..."},
      {"the information screen", "z" "\x1bi", 5, 34, " Information "},
      {"the main screen after it", "q", 13, 1, kStatusKeys},
  };
  for (const Step& step : steps) {
    term_.Type(step.keys);
    ASSERT_TRUE(term_.WaitForText(step.row, step.col, step.text)) << step.what;
    ExpectNothingLostAt24(step.what);
  }
}

// Lines that scroll both areas, with glyphs of both halves of the code
// page; the counts change with every frame.
std::string Flood(size_t bytes) {
  std::string flood;
  for (int i = 0; flood.size() < bytes; ++i)
    flood += "line " + std::to_string(i) + " \x01\xDB\xB0\xC9" + std::string(static_cast<size_t>(i % 7), 'x') +
             "\r\n";
  flood.resize(bytes);
  return flood;
}

TEST_F(ShortTerminalE2e, AResizeToTwentyFourRowsAndBackDuringAFloodEndsOnAFreshDrawing) {
  RunOptions options;
  options.rows = 25;
  ASSERT_TRUE(StartToMainScreen(options));
  ASSERT_TRUE(WaitForLineOpen());

  // Each part is written as fast as the program takes it, the terminal
  // resized while the part before is still arriving.
  const std::string flood = Flood(30000);
  size_t sent = 0;
  auto sendUpTo = [&](size_t end) {
    return term_.WaitFor(
        [&] {
          sent += line_.Write(std::string_view(flood).substr(sent, end - sent));
          return sent == end;
        },
        "the flood written up to " + std::to_string(end));
  };
  ASSERT_TRUE(sendUpTo(10000));
  term_.Resize(80, 24);
  ASSERT_TRUE(sendUpTo(20000));
  ASSERT_TRUE(WaitForCount(kInColumn, "20000"));
  const Rows drawnAt24 = Snapshot(term_, 24);
  ASSERT_TRUE(DrawnWholeAt(24));
  EXPECT_TRUE(Shows(drawnAt24, "the 24 rows the frames left"));

  term_.Resize(80, 25);
  ASSERT_TRUE(sendUpTo(flood.size()));
  ASSERT_TRUE(WaitForCount(kInColumn, "30000"));
  const Rows drawnAt25 = Snapshot(term_, 25);
  ASSERT_TRUE(DrawnWholeAt(25));
  EXPECT_TRUE(Shows(drawnAt25, "the 25 rows the frames left"));
}

// Started on 24 rows: the start-up dialog, the main screen, a switch notice
// and the shell's error box, each in place; 25 rows show the hex area's
// bottom line again; fewer rows or columns, the request naming both sizes.
TEST_F(ShortTerminalE2e, StartedOnTwentyFourRows) {
  RunOptions options;
  options.rows = 24;
  options.env = {"COMSPEC=" + dir_ + "/nofolder/sh"};
  ASSERT_TRUE(Start(options));
  ASSERT_TRUE(term_.WaitForText(13, 14, " Communications port number (1 or 2): "));
  EXPECT_TRUE(term_.WaitForText(19, 67, "╝")) << "the banner";
  term_.Type("\r\r\r\r\r\r");
  ASSERT_TRUE(term_.WaitForText(13, 1, kStatusKeys));
  ASSERT_TRUE(term_.WaitForText(24, 78, "║"));  // the frame's last cell on 24 rows
  ASSERT_TRUE(WaitForLineOpen());
  const Rows mainScreen = Snapshot(term_, 24);
  EXPECT_EQ(term_.TextAt(1, 1, 17), " ╔═╡Portlux V4.2╞");

  term_.Type("\x1b" "d");
  ASSERT_TRUE(term_.WaitForText(13, 32, " Delay off"));
  EXPECT_TRUE(Shows(mainScreen, "the main screen after the notice"));

  term_.Type("\x1bx");
  ASSERT_TRUE(term_.WaitForText(13, 27, " MSDOS result code: 3"));
  EXPECT_TRUE(term_.WaitForText(11, 26, "╔"));
  EXPECT_TRUE(term_.WaitForText(15, 53, "╝"));
  const Rows withBox = Snapshot(term_, 24);
  for (size_t row = 0; row < 24; ++row) {
    if (row >= 10 && row <= 14) continue;  // the box's rows 11 to 15
    EXPECT_EQ(FirstDifference({mainScreen[row]}, {withBox[row]}), "") << "row " << row + 1;
  }
  EXPECT_TRUE(Shows(mainScreen, "the main screen after the error box"));

  term_.Resize(80, 25);
  Rows full = mainScreen;
  full.push_back({});
  for (int col = 1; col <= 80; ++col) full[24].push_back(mainScreen[11][static_cast<size_t>(col - 1)]);
  EXPECT_TRUE(Shows(full, "the main screen with row 25 like row 12"));

  for (const auto& [cols, rows] : {std::pair{80, 23}, std::pair{79, 24}}) {
    term_.Resize(cols, rows);
    const std::string size = std::to_string(cols) + " x " + std::to_string(rows);
    EXPECT_TRUE(term_.WaitFor(
        [&] {
          return term_.ScreenContains("at least 80 x 24;") &&
                 term_.ScreenContains("this one is " + size + ".");
        },
        "the request to enlarge " + size));
  }
  term_.Resize(80, 24);
  EXPECT_TRUE(Shows(mainScreen, "the main screen on 24 rows again"));
}

}  // namespace
