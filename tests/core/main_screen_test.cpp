// The main screen's layout: frames, labels, title, status line and fields,
// character by character and with their attributes.
#include "core/program_state.h"
#include "screen/console.h"
#include "tests/support/program_fixture.h"
#include "tests/support/screen_cells.h"

namespace {

// Builds each expected 80-character row from code page 437 frame bytes and compares it with the
// video cells the start-up has drawn. Each test begins with the screen fresh from Enter(), which
// confirms the start-up dialog, and only reads from then on. Characters, attributes and the
// console window with its saved cursors are checked apart, so a failure tells which of them went
// wrong.
std::string Repeat(char ch, int count) { return std::string(static_cast<size_t>(count), ch); }

const std::string kH = "\xCD";  // ═
std::string Horizontal(int count) { return Repeat('\xCD', count); }

// The 80 columns of a framed area's side row: blank, ║, 75 blanks, ║, blanks.
std::string SideRow() { return " \xBA" + Repeat(' ', 75) + "\xBA  "; }
std::string BottomRow() { return " \xC8" + Horizontal(75) + "\xBC  "; }

struct RowCase {
  int row;
  std::string text;  // all 80 columns
};

class MainScreenTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    Enter();
  }
};

TEST_F(MainScreenTest, RowsHoldFramesLabelsTitleAndStatusLine) {
  const std::string asciiTop =
      " \xC9" + kH + "\xB5Portlux V4.2\xC6" + Horizontal(19) + " ASCII " + Horizontal(34) + "\xBB  ";
  // The key summary over columns 1-73, the fields pasted in at their
  // columns (57, 64 and 74).
  std::string status =
      " Alt-H:Help   Alt-1 thru Alt-0:Macros   Esc:Exit   Echo:    In:      Out:" + Repeat(' ', 7);
  // String offsets are one below the 1-based columns, so column 57 is offset 56. Each text is as
  // long as the blanks it replaces, which keeps the row at 80.
  status.replace(56, 3, "OFF");
  status.replace(63, 5, "    0");
  status.replace(73, 5, "    0");
  const std::string hexTop = " \xC9" + Horizontal(33) + " HEX CODE " + Horizontal(32) + "\xBB  ";

  std::vector<RowCase> rows = {{1, asciiTop}, {12, BottomRow()}, {13, status},
                               {14, hexTop},  {25, BottomRow()}};
  for (int row = 2; row <= 11; ++row) rows.push_back({row, SideRow()});
  for (int row = 15; row <= 24; ++row) rows.push_back({row, SideRow()});

  for (const RowCase& c : rows) {
    // Checks the expected text itself first, so a miscounted frame run is not taken for a drawing
    // error.
    ASSERT_EQ(c.text.size(), 80u) << "row " << c.row;
    EXPECT_EQ(kScreen.Text(1, c.row, 80), c.text) << "row " << c.row;
  }
}

struct AttrCase {
  const char* what;
  int column, row, count;
  uint8_t attr;
};

TEST_F(MainScreenTest, EachPartHasItsAttribute) {
  // The six status row cases adjoin without a gap: 56+3+4+5+5+5 cells cover columns 1-78, so a
  // field drawn too wide fails in its neighbour's case.
  const AttrCase cases[] = {
      {"ASCII top border and title", 2, 1, 77, 0x07},
      {"ASCII left side", 2, 6, 1, 0x07},
      {"ASCII right side", 78, 6, 1, 0x07},
      {"ASCII bottom border", 2, 12, 77, 0x07},
      {"key summary", 1, 13, 56, 0x0F},
      {"Echo field", 57, 13, 3, 0x70},
      {"between Echo and In", 60, 13, 4, 0x0F},
      {"In field", 64, 13, 5, 0x70},
      {"between In and Out", 69, 13, 5, 0x0F},
      {"Out field", 74, 13, 5, 0x70},
      {"hex top border", 2, 14, 77, 0x07},
      {"hex sides", 78, 20, 1, 0x07},
      {"hex bottom border", 2, 25, 77, 0x07},
      {"ASCII traffic area", 3, 2, 75, 0x0F},
      {"hex traffic area", 3, 24, 75, 0x0F},
      {"blank column 1", 1, 1, 1, 0x0F},
      {"blank columns 79-80", 79, 25, 2, 0x0F},
  };
  for (const AttrCase& c : cases)
    EXPECT_TRUE(kScreen.RunHasAttr(c.column, c.row, c.count, c.attr)) << c.what;
}

TEST_F(MainScreenTest, LeavesTheAsciiAreaActiveAtItsTopLeft) {
  // The window is the inside of the ASCII frame, 75 by 10 cells. Cursor positions count from its
  // corner, so 1,1 is screen column 3, row 2.
  EXPECT_EQ(Console.left, 3);
  EXPECT_EQ(Console.top, 2);
  EXPECT_EQ(Console.right, 77);
  EXPECT_EQ(Console.bottom, 11);
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 1);
  EXPECT_EQ(Console.attribute, 0x0F);
  EXPECT_EQ(State.AsciiCursor.column, 1);
  EXPECT_EQ(State.AsciiCursor.row, 1);
  EXPECT_EQ(State.HexCursor.column, 1);
  EXPECT_EQ(State.HexCursor.row, 1);
}

}  // namespace
