// A paste into the terminal: every byte reaches the line, in order, however
// long it is (longer than the key queue and than the kernel's tty buffer).
#include "tests/e2e/portlux_fixture.h"

namespace {

class PasteTest : public PortluxE2e, public testing::WithParamInterface<size_t> {};

TEST_P(PasteTest, EveryPastedByteReachesTheLine) {
  ASSERT_TRUE(StartToMainScreen());
  ASSERT_TRUE(WaitForLineOpen());

  std::string text;
  for (size_t i = 0; i < GetParam(); ++i) text += static_cast<char>('!' + i * 7 % 94);
  // Written as fast as the terminal takes it; the line is read meanwhile,
  // as a far side would.
  for (size_t at = 0; at < text.size(); at += 1000) {
    term_.Type(std::string_view(text).substr(at, 1000));
    LineReceived();
  }
  ASSERT_TRUE(term_.WaitFor([&] { return LineReceived().size() >= text.size(); },
                            std::to_string(text.size()) + " bytes on COM1"))
      << LineReceived().size() << " bytes arrived";
  EXPECT_TRUE(LineReceived() == text) << "the pasted bytes arrived changed or out of order";
  char count[8];
  std::snprintf(count, sizeof count, "%5zu", text.size());
  EXPECT_TRUE(WaitForCount(kOutColumn, count));
}

INSTANTIATE_TEST_SUITE_P(Sizes, PasteTest, testing::Values(300, 4000, 25000),
                         [](const testing::TestParamInfo<size_t>& param) {
                           return "Bytes" + std::to_string(param.param);
                         });

}  // namespace
