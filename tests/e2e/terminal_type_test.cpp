// Terminals and settings the program cannot work with are refused with a
// message that names the problem, the terminal left as it was; a locale
// that is not UTF-8 gets the screen in ASCII and the terminal's own line
// drawing.
#include <sys/stat.h>

#include "tests/e2e/portlux_fixture.h"

namespace {

// The whole screen as one text: a message longer than a row reads on.
std::string AllText(const VtermSession& term, int rows) {
  std::string text;
  for (int row = 1; row <= rows; ++row) text += term.ScreenText(row);
  return text;
}

struct Refusal {
  const char* what;
  std::optional<std::string> term;
  std::vector<std::string> env;
  std::string timing;  // PORTLUX_LINE_TIMING
  int code;
  const char* message;
};

void PrintTo(const Refusal& refusal, std::ostream* os) { *os << refusal.what; }

class RefusalTest : public PortluxE2e, public testing::WithParamInterface<Refusal> {};

TEST_P(RefusalTest, IsRefusedWithItsReasonAndTheTerminalUntouched) {
  const Refusal& refusal = GetParam();
  RunOptions options;
  options.term = refusal.term;
  options.env = refusal.env;
  options.timing = refusal.timing;
  const std::string link = dir_ + "/com2";
  options.com2 = "pty:" + link;
  ASSERT_TRUE(Start(options));
  ExitStatus status;
  ASSERT_TRUE(term_.WaitForExit(&status));
  EXPECT_TRUE(status.exited && status.code == refusal.code) << testing::PrintToString(status);
  EXPECT_NE(AllText(term_, options.rows).find(refusal.message), std::string::npos) << term_.Dump();
  ExpectTerminalRestored();
  EXPECT_TRUE(line_.Termios().c_lflag & ICANON) << "COM1 was taken";
  struct stat st {};
  EXPECT_NE(lstat(link.c_str(), &st), 0) << "COM2's pty link is left behind";
}

const Refusal kRefusals[] = {
    {"TermUnset", std::nullopt, {}, "off", 1,
     "portlux: TERM is not set, so the type of this terminal is not known"},
    {"TermDumb", "dumb", {}, "off", 1,
     "portlux: cannot use the terminal type \"dumb\": it cannot move its cursor"},
    {"TermUnknown", "no-such-terminal", {}, "off", 1,
     "portlux: cannot use the terminal type \"no-such-terminal\": terminfo does not describe it"},
    {"DisplayInvalid", "xterm-256color", {"PORTLUX_DISPLAY=grey"}, "off", 2,
     "portlux: PORTLUX_DISPLAY=\"grey\" is not valid; it takes mono or colour"},
    {"LineTimingInvalid", "xterm-256color", {}, "fast", 2,
     "portlux: PORTLUX_LINE_TIMING=\"fast\" is not valid; it takes on or off"},
};

INSTANTIATE_TEST_SUITE_P(Refused, RefusalTest, testing::ValuesIn(kRefusals),
                         [](const testing::TestParamInfo<Refusal>& param) {
                           return std::string(param.param.what);
                         });

// LANG=C: no UTF-8 reaches the terminal. The double frames are drawn with
// its line-drawing set (single lines there), received glyphs in ASCII.
TEST_F(PortluxE2e, ALocaleNotInUtf8GetsLineDrawingAndAscii) {
  RunOptions options;
  options.lang = "C";
  ASSERT_TRUE(StartToMainScreen(options));
  ASSERT_TRUE(WaitForLineOpen());

  const std::pair<int, std::string> rows[] = {
      {1, " ┌─┤Portlux V4.2├"},
      {5, " │" + std::string(75, ' ') + "│"},
      {12, " └──"},
      {13, kStatusKeys},
      {14, " ┌──"},
  };
  for (const auto& [row, text] : rows) EXPECT_TRUE(term_.WaitForText(row, 1, text)) << "row " << row;

  // e acute (82h), a smiley (01h) and a full block (DBh), which xterm's line
  // drawing lacks, as received.
  line_.Write("\x82\x01\xDB");
  EXPECT_TRUE(term_.WaitForText(2, 3, "eo#"));
  EXPECT_TRUE(term_.WaitForText(15, 3, "82 01 DB "));

  for (int row = 1; row <= options.rows; ++row) {
    for (int col = 1; col <= options.cols; ++col) {
      const char32_t glyph = term_.CellAt(row, col).glyph;
      const bool singleLine = glyph >= U'\u2500' && glyph < U'\u2550';
      EXPECT_TRUE(glyph < 0x80 || singleLine)
          << "row " << row << " column " << col << ": U+" << std::hex << uint32_t{glyph};
    }
  }
  // The single lines come from the terminal's line-drawing set, not from
  // UTF-8 that the terminal here would decode all the same.
  EXPECT_EQ(term_.BytesAboveAscii(), 0u) << "bytes of 80h and above written outside UTF-8";
}

}  // namespace
