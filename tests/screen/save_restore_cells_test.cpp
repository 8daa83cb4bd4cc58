#include <gtest/gtest.h>

#include <cstring>

#include "platform/headless/headless_host.h"
#include "screen/console.h"
#include "screen/counted_text.h"
#include "screen/screen_primitives.h"
#include "screen_test_cells.h"

namespace {

class SaveRestoreCellsTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    ResetHeadless(/*mono=*/GetParam());
    ConsoleInit();
    segment_ = GetParam() ? kMonoSegment : kColourSegment;
    FillScreen(segment_, '.', 0x07);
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

  FillScreen(segment_, ' ', 0x07);
  RestoreCells(78, 3, 4, saved);
  EXPECT_EQ(TextAt(78, 3, 2, segment_), "WX");
  EXPECT_EQ(TextAt(0, 4, 3, segment_), "YZ ");
  EXPECT_EQ(AttrAt(1, 4, segment_), 0x4E);
  EXPECT_EQ(CharAt(77, 3, segment_), ' ');
}

TEST_P(SaveRestoreCellsTest, CountZeroTransfersNothing) {
  uint8_t buffer[2] = {'q', 0x5A};
  SaveCells(0, 0, 0, buffer);
  EXPECT_EQ(buffer[0], 'q');
  EXPECT_EQ(buffer[1], 0x5A);
  RestoreCells(0, 0, 0, buffer);
  EXPECT_EQ(CharAt(0, 0, segment_), '.');
}

INSTANTIATE_TEST_SUITE_P(Displays, SaveRestoreCellsTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Mono" : "Colour"; });

}  // namespace
