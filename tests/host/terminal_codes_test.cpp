// The control strings frames are written with, looked up in the terminfo
// entries Debian ships (ncurses-base): the cursor address formatted here for
// ECMA-48 terminals must be what terminfo's own formatting gives, and the
// line-drawing set is what the entry's acsc says, not more.
#include "platform/host/terminal_codes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/host/curses_wide.h"

namespace {

// Sets up `term` for the lookups (no terminal needed: output to stderr's
// descriptor is never written), and drops it at the end.
class Terminfo {
 public:
  explicit Terminfo(const char* term) {
    int found = 0;
    ok_ = setupterm(term, STDERR_FILENO, &found) == OK;
  }
  ~Terminfo() {
    if (ok_) del_curterm(cur_term);
  }
  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
};

TEST(TerminalCodes, CursorAddressIsTheOneTerminfoFormats) {
  // ECMA-48 (formatted here) and the VT52's character codes (by tiparm).
  for (const char* term : {"xterm-256color", "linux", "vt52"}) {
    Terminfo info(term);
    ASSERT_TRUE(info.ok()) << term;
    const TerminalCodes codes = LoadTerminalCodes(ColourDepth::kMono);
    EXPECT_EQ(codes.ansiCup, std::string(term) != "vt52") << term;
    for (const auto& [row, column] : {std::pair{0, 0}, {0, 79}, {9, 10}, {24, 79}, {25, 0}, {99, 199}}) {
      std::string out;
      AppendCursorMove(codes, row, column, out);
      EXPECT_EQ(out, tiparm(codes.cup.c_str(), row, column)) << term << " " << row << "," << column;
    }
  }
}

TEST(TerminalCodes, LineDrawingIsWhatTheEntrysAcscHas) {
  Terminfo info("xterm-256color");
  ASSERT_TRUE(info.ok());
  const TerminalCodes codes = LoadTerminalCodes(ColourDepth::k16);
  EXPECT_EQ(codes.lineDrawing[static_cast<int>('q')], 'q');  // horizontal line
  EXPECT_EQ(codes.lineDrawing[static_cast<int>('l')], 'l');  // upper left corner
  // The solid block: in the VT100 set, but not in xterm's acsc.
  EXPECT_EQ(codes.lineDrawing[static_cast<int>('0')], 0);
}

// Bright foregrounds: their own colour with 16, the dark one and bold with 8.
TEST(TerminalCodes, StyleColoursFollowTheDepth) {
  Terminfo info("xterm-256color");
  ASSERT_TRUE(info.ok());
  const uint8_t yellowOnBlue = 0x1E;
  const TerminalCodes sixteen = LoadTerminalCodes(ColourDepth::k16);
  EXPECT_EQ(StyleCodes(sixteen, StyleForAttribute(yellowOnBlue, ColourDepth::k16), ColourDepth::k16),
            sixteen.sgr0 + "\x1b[93m" + "\x1b[44m");
  const TerminalCodes eight = LoadTerminalCodes(ColourDepth::k8);
  EXPECT_EQ(StyleCodes(eight, StyleForAttribute(yellowOnBlue, ColourDepth::k8), ColourDepth::k8),
            eight.sgr0 + eight.bold + "\x1b[33m" + "\x1b[44m");
  // Mono: attributes only, in the terminal's own colours.
  EXPECT_EQ(StyleCodes(sixteen, StyleForAttribute(0x70, ColourDepth::kMono), ColourDepth::kMono),
            sixteen.sgr0 + sixteen.reverse);
}

}  // namespace
