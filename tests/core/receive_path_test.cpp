// Received bytes: masks, capture, the two traffic areas, the In count.
#include "core/capture_file.h"
#include "core/program_state.h"
#include "core/status_counts.h"
#include "platform/pc/input_map.h"
#include "screen/console.h"
#include "tests/support/program_fixture.h"
#include "tests/support/screen_cells.h"

namespace {

class ReceivePathTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    Enter();
  }
};

struct MaskCase {
  uint8_t andMask, orMask, xorMask;
  uint8_t received, shown;
  const char* hex;
};

// The masks apply in the order AND, OR, XOR, after the raw byte is
// captured.
TEST_F(ReceivePathTest, CapturesTheRawByteAndShowsTheMaskedOne) {
  const MaskCase cases[] = {
      {0x7F, 0x00, 0x00, 0xC1, 'A', "41 "},
      {0xFF, 0x20, 0x00, 'A', 'a', "61 "},
      {0xFF, 0x00, 0xFF, 0x0F, 0xF0, "F0 "},
      {0x0F, 0x30, 0x01, 0xC5, '4', "34 "},  // ((C5 & 0F) | 30) ^ 01
  };
  State.CaptureOn = 1;
  CaptureOpen();
  std::string raw;
  int column = 3;
  int hexColumn = 3;
  for (const MaskCase& c : cases) {
    State.FilterAnd = c.andMask;
    State.FilterOr = c.orMask;
    State.FilterXor = c.xorMask;
    Receive(std::string(1, static_cast<char>(c.received)));
    raw += static_cast<char>(c.received);
    EXPECT_EQ(kScreen.Char(column, 2), c.shown) << c.hex;
    EXPECT_EQ(kScreen.Attr(column, 2), 0x0F) << c.hex;
    EXPECT_EQ(kScreen.Text(hexColumn, 15, 3), c.hex);
    EXPECT_TRUE(kScreen.RunHasAttr(hexColumn, 15, 3, 0x0F)) << c.hex;
    ++column;
    hexColumn += 3;
  }
  CaptureClose();
  EXPECT_EQ(CaptureContents(), raw);
}

TEST_F(ReceivePathTest, NothingIsCapturedWithGrabModeOff) {
  CaptureOpen();
  Receive("abc");
  CaptureClose();
  EXPECT_EQ(CaptureContents(), "");
}

struct ControlCase {
  const char* what;
  std::string received;
  std::string asciiRow2;  // columns 3 on
  std::string asciiRow3;
  std::string hexRow;
  int tones;  // bell starts
};

// CR, LF, BS and BEL act as controls in the ASCII area; in the hex area
// every byte is two digits and a space.
TEST_F(ReceivePathTest, ControlBytesActInTheAsciiArea) {
  const ControlCase cases[] = {
      {"LF keeps the column", "ab\nc", "ab ", "  c", "61 62 0A 63 ", 0},
      {"CR returns to the left edge", "ab\rc", "cb ", "   ", "61 62 0D 63 ", 0},
      {"BS at the left edge does nothing", "\bX", "X  ", "   ", "08 58 ", 0},
      {"BS moves left without erasing", "ab\b", "ab ", "   ", "61 62 08 ", 0},
      {"BS then a byte overwrites", "ab\bX", "aX ", "   ", "61 62 08 58 ", 0},
      {"BEL beeps and leaves no glyph", "a\ab", "ab ", "   ", "61 07 62 ", 1},
      {"TAB is a glyph", "\tb", "\tb ", "   ", "09 62 ", 0},
      {"NUL is a glyph", std::string("\0b", 2), std::string("\0b ", 3), "   ", "00 62 ", 0},
  };
  for (const ControlCase& c : cases) {
    SCOPED_TRACE(c.what);
    ResetMachine();
    Enter();
    Receive(c.received);
    EXPECT_EQ(kScreen.Text(3, 2, 3), c.asciiRow2);
    EXPECT_EQ(kScreen.Text(3, 3, 3), c.asciiRow3);
    EXPECT_EQ(kScreen.Text(3, 15, static_cast<int>(c.hexRow.size())), c.hexRow);
    int starts = 0;
    for (const ToneEvent& t : host->tones) starts += t.hz != 0;
    EXPECT_EQ(starts, c.tones);
  }
}

struct NewLineCase {
  const char* what;
  uint8_t andMask, xorMask;
  std::string received;
  std::string asciiRow2, asciiRow3;  // columns 3 on
  std::string hexRow;
  int column, row;  // the ASCII cursor after it, in the area
};

// With the input map lfcrlf a received LF also returns to the left edge.
// It acts on the byte the ASCII area acts on, the one the masks leave.
TEST_F(ReceivePathTest, LfCrLfStartsTheNextRowAtTheLeftEdge) {
  const NewLineCase cases[] = {
      {"each LF", 0xFF, 0x00, "a\nb\n", "a  ", "b  ", "61 0A 62 0A ", 1, 3},
      {"CR LF as without the map", 0xFF, 0x00, "ab\r\nc", "ab ", "c  ", "61 62 0D 0A 63 ", 2, 2},
      {"a byte the masks make an LF", 0x7F, 0x00, "ab\x8A", "ab ", "   ", "61 62 0A ", 1, 2},
      {"an LF the masks change is a glyph", 0xFF, 0x01, "a\nb", "`\x0B" "c", "   ", "60 0B 63 ", 4, 1},
  };
  for (const NewLineCase& c : cases) {
    SCOPED_TRACE(c.what);
    ResetMachine();
    Enter();
    LineFeedIsNewLine = true;
    State.FilterAnd = c.andMask;
    State.FilterXor = c.xorMask;
    Receive(c.received);
    EXPECT_EQ(kScreen.Text(3, 2, 3), c.asciiRow2);
    EXPECT_EQ(kScreen.Text(3, 3, 3), c.asciiRow3);
    EXPECT_EQ(kScreen.Text(3, 15, static_cast<int>(c.hexRow.size())), c.hexRow);
    EXPECT_EQ(CursorColumn(), c.column);
    EXPECT_EQ(CursorRow(), c.row);
  }
}

// The map is the ASCII area's alone: the count and the capture file have
// the bytes as received, and an echoed LF (a typed Ctrl-J) keeps its
// column.
TEST_F(ReceivePathTest, LfCrLfLeavesTheCountTheCaptureAndTheEcho) {
  LineFeedIsNewLine = true;
  State.CaptureOn = 1;
  CaptureOpen();
  Receive("a\nb\n");
  CaptureClose();
  EXPECT_EQ(CaptureContents(), "a\nb\n");
  EXPECT_EQ(kScreen.Text(64, 13, 5), "    4");

  State.EchoOn = 1;
  host->Type("x\n");
  ASSERT_TRUE(RunUntil([&] { return State.OutCount == 2; }));
  EXPECT_EQ(Sent(), "x\n");
  EXPECT_EQ(kScreen.Char(3, 4), 'x');
  EXPECT_EQ(CursorColumn(), 2) << "the echoed LF moved down in the same column";
  EXPECT_EQ(CursorRow(), 4);
}

std::string HexOf(int value) {
  const char* digits = "0123456789ABCDEF";
  return {digits[(value >> 4) & 15], digits[value & 15], ' '};
}

// Byte i (from 1) of the run below is i itself.
std::string HexLine(int first, int count) {
  std::string text;
  for (int i = first; i < first + count; ++i) text += HexOf(i);
  return text;
}

TEST_F(ReceivePathTest, HexLinesHoldTwentyFiveBytesAndScrollAtTheBottom) {
  std::string bytes;
  for (int i = 1; i <= 251; ++i) bytes += static_cast<char>(i);

  Receive(bytes.substr(0, 25));
  EXPECT_EQ(kScreen.Text(3, 15, 75), HexLine(1, 25));
  EXPECT_EQ(kScreen.Text(75, 15, 3), "19 ") << "the 25th byte ends at column 77";
  EXPECT_EQ(kScreen.Char(78, 15), 0xBA) << "the frame stays";

  Receive(bytes.substr(25, 1));
  EXPECT_EQ(kScreen.Text(3, 16, 3), "1A ") << "the 26th byte starts a new line";

  // 250 bytes fill the ten rows; the line end after the last one scrolls
  // the area by one row, and byte 251 starts the new bottom row.
  Receive(bytes.substr(26));
  EXPECT_EQ(kScreen.Text(3, 15, 75), HexLine(26, 25));
  EXPECT_EQ(kScreen.Text(3, 23, 75), HexLine(226, 25));
  EXPECT_EQ(kScreen.Text(3, 24, 75), HexOf(251) + std::string(72, ' '));
  EXPECT_EQ(kScreen.Text(1, 14, 4), " \xC9\xCD\xCD") << "the frame above does not move";
  EXPECT_EQ(kScreen.Text(1, 25, 4), " \xC8\xCD\xCD") << "nor the one below";
}

TEST_F(ReceivePathTest, EachAreaKeepsItsOwnCursor) {
  Receive("ab\r\n");
  EXPECT_EQ(State.HexCursor.column, 13);
  EXPECT_EQ(State.HexCursor.row, 1);
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 2);
  EXPECT_EQ(Console.top, 2) << "the ASCII area is active between passes";
}

struct CountCase {
  int16_t before;
  std::string field;  // from column 64 (In) or 74 (Out)
};

TEST_F(ReceivePathTest, InCountIsRightAlignedAndWraps) {
  const CountCase cases[] = {
      {0, "    1"},
      {6, "    7"},
      {9998, " 9999"},
      {9999, "10000"},
      {32766, "32767"},
      {32767, "-32768"},  // one column wider than the field
  };
  for (const CountCase& c : cases) {
    State.InCount = c.before;
    Receive("x");
    int width = static_cast<int>(c.field.size());
    EXPECT_EQ(kScreen.Text(64, 13, width), c.field) << c.before;
    EXPECT_TRUE(kScreen.RunHasAttr(64, 13, width, 0x70)) << c.before;
  }
  EXPECT_EQ(State.InCount, -32768);
  EXPECT_EQ(kScreen.Text(70, 13, 4), "Out:") << "the wide text stops before the Out label";
}

// Counts one after another, as received bytes bring them, through every
// value and the wrap: each text as its own conversion gives it.
TEST_F(ReceivePathTest, CountTextFollowsEveryCountInTurn) {
  struct Field {
    const char* name;
    int16_t* count;
    void (*show)();
    int column;
  };
  const Field fields[] = {
      {"In", &State.InCount, ShowInCount, 64},
      {"Out", &State.OutCount, ShowOutCount, 74},
  };
  for (const Field& f : fields) {
    SCOPED_TRACE(f.name);
    int16_t count = 32760;
    for (int step = 0; step <= 65536; ++step, ++count) {
      *f.count = count;
      f.show();
      std::string text = std::to_string(count);
      if (text.size() < 5) text.insert(0, 5 - text.size(), ' ');
      if (text.size() < 6) text += ' ';  // the sixth column blank again
      ASSERT_EQ(kScreen.Text(f.column, 13, 6), text) << count;
    }
  }
}

// A shorter count after a six-character one must not leave the sixth
// column's digit behind ("00" for 0, "123450" for 12345).
TEST_F(ReceivePathTest, ShorterCountAfterWideOneRestoresTheSixthColumn) {
  struct Field {
    const char* name;
    int16_t* count;
    void (*show)();
    int column;  // 1-based, first cell of the field
  };
  const Field fields[] = {
      {"In", &State.InCount, ShowInCount, 64},
      {"Out", &State.OutCount, ShowOutCount, 74},
  };
  const CountCase later[] = {{0, "    0"}, {12345, "12345"}, {-9999, "-9999"}};
  Enter();
  for (const Field& f : fields) {
    for (const CountCase& c : later) {
      SCOPED_TRACE(std::string(f.name) + " " + c.field);
      *f.count = -32768;
      f.show();
      ASSERT_EQ(kScreen.Text(f.column, 13, 6), "-32768");
      *f.count = c.before;
      f.show();
      EXPECT_EQ(kScreen.Text(f.column, 13, 6), c.field + " ");
      EXPECT_TRUE(kScreen.RunHasAttr(f.column, 13, 5, 0x70));
      EXPECT_EQ(kScreen.Attr(f.column + 5, 13), 0x0F) << "the status line's own colour";
    }
  }
}

}  // namespace
