// The main screen as the terminal shows it after start-up: layout, glyphs
// and colours.
#include "tests/e2e/portlux_fixture.h"

namespace {

// Appends the whole string each time, because a frame glyph such as "═" takes several bytes in
// UTF-8 and std::string(n, c) repeats one char only.
std::string Repeat(const char* text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

TEST_F(PortluxE2e, MainScreenLayout) {
  ASSERT_TRUE(StartToMainScreen());

  // Each expected row fills all 80 columns, so stray text beside the frame fails too: here 2 + 75
  // + 3, with the right side at column 78.
  const std::string side = " ║" + std::string(75, ' ') + "║  ";
  const std::string bottom = " ╚" + Repeat("═", 75) + "╝  ";
  std::vector<std::pair<int, std::string>> rows = {
      {1, " ╔═╡Portlux V4.2╞" + Repeat("═", 19) + " ASCII " + Repeat("═", 34) + "╗  "},
      {12, bottom},
      {13, std::string(kStatusKeys) + "OFF In:    0 Out:    0  "},
      {14, " ╔" + Repeat("═", 33) + " HEX CODE " + Repeat("═", 32) + "╗  "},
      {25, bottom},
  };
  // With the five rows above, these two blank interiors account for rows 1 to 25.
  for (int row = 2; row <= 11; ++row) rows.push_back({row, side});
  for (int row = 15; row <= 24; ++row) rows.push_back({row, side});

  for (const auto& [row, text] : rows)
    EXPECT_TRUE(term_.WaitForText(row, 1, text)) << "row " << row;

  // The host status row under the PC screen names COM1's mapping.
  const std::string com1 = "COM1 " + line_.SlavePath();
  // MainScreenDrawn does not look at row 26, so this polls for it; the pty's path differs between
  // runs, hence a search within the row.
  EXPECT_TRUE(term_.WaitFor([&] { return term_.ScreenText(26).find(com1) != std::string::npos; },
                            "\"" + com1 + "\" on row 26"));
}

TEST_F(PortluxE2e, MainScreenColours) {
  ASSERT_TRUE(StartToMainScreen());

  struct Case {
    const char* what;
    int row, col;
    char32_t glyph;
    int fg, bg;
  };
  // Counts are right-aligned in five columns, so a lone 0 sits at the field's start + 4: column 68
  // for In, 78 for Out.
  const Case cases[] = {
      {"ASCII border corner", 1, 2, U'╔', kLightGrey, kBlack},
      {"program title", 1, 4, U'╡', kLightGrey, kBlack},
      {"ASCII label", 1, 38, U'A', kLightGrey, kBlack},
      {"ASCII border side", 5, 78, U'║', kLightGrey, kBlack},
      {"HEX CODE label", 14, 37, U'H', kLightGrey, kBlack},
      {"hex border corner", 25, 78, U'╝', kLightGrey, kBlack},
      {"key summary", 13, 2, U'A', kWhite, kBlack},
      {"Echo field", 13, 57, U'O', kBlack, kLightGrey},
      {"In field, first column", 13, kInColumn, U' ', kBlack, kLightGrey},
      {"In field, count", 13, kInColumn + 4, U'0', kBlack, kLightGrey},
      {"Out field, count", 13, kOutColumn + 4, U'0', kBlack, kLightGrey},
  };
  // CellAt is read once without waiting, which relies on StartToMainScreen returning only after
  // the last corner is drawn.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Cell cell = term_.CellAt(c.row, c.col);
    EXPECT_EQ(cell.glyph, c.glyph);
    EXPECT_EQ(cell.fg.pc, c.fg) << testing::PrintToString(cell.fg);
    EXPECT_EQ(cell.bg.pc, c.bg) << testing::PrintToString(cell.bg);
    EXPECT_FALSE(cell.blink);
  }
}

}  // namespace
