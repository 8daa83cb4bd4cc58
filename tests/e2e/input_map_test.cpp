// The input map end to end: with --imap lfcrlf or PORTLUX_IMAP=lfcrlf each
// received LF also returns the ASCII area to its left edge, while the hex
// area, the In count and the capture file keep the bytes as received;
// without it an LF keeps its column, as ever.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/e2e/portlux_fixture.h"

namespace {

constexpr int kStatusRow = 26;

struct MapCase {
  const char* name;
  std::vector<std::string> args;
  std::vector<std::string> env;
  bool lfcrlf;
};
void PrintTo(const MapCase& c, std::ostream* os) { *os << c.name; }

class InputMapE2e : public PortluxE2e, public testing::WithParamInterface<MapCase> {
 protected:
  std::string CaptureFile() const {
    std::ifstream in(dir_ + "/PORTGRAB.TXT", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_P(InputMapE2e, LineFeedsInTheAsciiAreaTheRestAsReceived) {
  const MapCase& c = GetParam();
  RunOptions options;
  options.env = c.env;
  ASSERT_TRUE(StartWith(c.args, options));
  ASSERT_TRUE(PassStartupDialog());
  ASSERT_TRUE(WaitForLineOpen());
  term_.Type("\x1bg");  // grab mode: its notice, then the status line back
  ASSERT_TRUE(term_.WaitForText(13, 32, " Capture on"));
  ASSERT_TRUE(term_.WaitForText(13, 1, kStatusKeys));

  line_.Write("a\nb\n");
  ASSERT_TRUE(WaitForCount(kInColumn, "    4"));
  EXPECT_TRUE(term_.WaitForText(15, 3, "61 0A 62 0A "));
  EXPECT_EQ(term_.TextAt(2, 3, 3), "a  ") << term_.Dump();
  // The ASCII area's cursor ends on row 4: at its left edge with the map,
  // under the column after the b without it.
  if (c.lfcrlf) {
    EXPECT_EQ(term_.TextAt(3, 3, 3), "b  ") << term_.Dump();
    EXPECT_TRUE(term_.WaitFor([&] { return term_.CursorAt() == std::pair{4, 3}; }, "cursor at 4, 3"));
  } else {
    EXPECT_EQ(term_.TextAt(3, 3, 3), " b ") << term_.Dump();
    EXPECT_TRUE(term_.WaitFor([&] { return term_.CursorAt() == std::pair{4, 5}; }, "cursor at 4, 5"));
  }
  // The status row names the map after the line in use, then grab mode.
  ASSERT_TRUE(term_.WaitFor(
      [&] { return term_.ScreenText(kStatusRow).find(" connected") != std::string::npos; },
      "the line connected on the status row"));
  EXPECT_EQ(term_.ScreenText(kStatusRow).find("connected  |  imap lfcrlf  |  grab PORTGRAB.TXT") != std::string::npos,
            c.lfcrlf)
      << term_.ScreenText(kStatusRow);

  term_.Type("\x1b");
  ExitStatus status;
  ASSERT_TRUE(term_.WaitForExit(&status));
  EXPECT_TRUE(status.exited && status.code == 0) << testing::PrintToString(status);
  EXPECT_EQ(CaptureFile(), "a\nb\n");
}

INSTANTIATE_TEST_SUITE_P(
    InputMap, InputMapE2e,
    testing::Values(MapCase{"WithoutTheMap", {}, {}, false},
                    MapCase{"CommandLine", {"--imap", "lfcrlf"}, {}, true},
                    MapCase{"Environment", {}, {"PORTLUX_IMAP=lfcrlf"}, true}),
    [](const testing::TestParamInfo<MapCase>& param) { return std::string(param.param.name); });

}  // namespace
