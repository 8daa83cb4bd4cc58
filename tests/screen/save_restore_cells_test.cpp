/*
 * Checks that SaveCells and RestoreCells carry characters with their attributes between the screen
 * and a buffer of two bytes per cell. Each test runs once per display type, and the parameter
 * picks both the host's display and the segment the cells are read from.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/headless/headless_host.h"
#include "screen/console.h"
#include "screen/counted_text.h"
#include "screen/screen_primitives.h"
#include "tests/support/screen_cells.h"

namespace {

class SaveRestoreCellsTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    ResetHeadless(/*mono=*/GetParam());
    ConsoleInit();
    segment_ = GetParam() ? kMonoSegment : kColourSegment;
    kVideo.On(segment_).Fill('.', 0x07);
  }
  uint16_t segment_ = kColourSegment;
};

// A run across the end of row 3, saved as character and attribute pairs,
// then put back after the screen was overwritten.
TEST_P(SaveRestoreCellsTest, RoundTripsCharactersAndAttributes) {
  auto text = MakeText<80>("WXYZ");
  WriteAt(78, 3, 0x4E, text.bytes());
  uint8_t saved[8];
  SaveCells(78, 3, 4, saved);
  const uint8_t expected[8] = {'W', 0x4E, 'X', 0x4E, 'Y', 0x4E, 'Z', 0x4E};
  EXPECT_EQ(std::memcmp(saved, expected, sizeof saved), 0);

  kVideo.On(segment_).Fill(' ', 0x07);
  RestoreCells(78, 3, 4, saved);
  EXPECT_EQ(kVideo.On(segment_).Text(78, 3, 2), "WX");
  // Columns 78 and 79 end the 80-column row, so the third and fourth cells land at the start of
  // row 4. The blank after them shows that the restore stopped at four cells.
  EXPECT_EQ(kVideo.On(segment_).Text(0, 4, 3), "YZ ");
  EXPECT_EQ(kVideo.On(segment_).Attr(1, 4), 0x4E);
  EXPECT_EQ(kVideo.On(segment_).Char(77, 3), ' ');
}

// The buffer and the screen start with different contents, so a stray transfer in either direction
// would show.
TEST_P(SaveRestoreCellsTest, CountZeroTransfersNothing) {
  uint8_t buffer[2] = {'q', 0x5A};
  SaveCells(0, 0, 0, buffer);
  EXPECT_EQ(buffer[0], 'q');
  EXPECT_EQ(buffer[1], 0x5A);
  RestoreCells(0, 0, 0, buffer);
  EXPECT_EQ(kVideo.On(segment_).Char(0, 0), '.');
}

INSTANTIATE_TEST_SUITE_P(Displays, SaveRestoreCellsTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Mono" : "Colour"; });

}  // namespace
