// The help screens: one page per key code, the frame and title staying,
// each page covering the one before completely, an extended key counting
// twice, and the screen under the window back afterwards.
#include "functions/help_screens.h"

#include <string>

#include "functions/help_pages.h"
#include "info_help_fixture.h"
#include "tests/support/counted_texts.h"

namespace {

class HelpScreensTest : public InfoHelpTest {};

std::string PageRow(int page, int row) {
  return StringOf(HelpPages[(page - 1) * kHelpPageRows + row - 1]);
}

// Page p shown whole: its 22 rows at screen column 3, rows 2-23 in white,
// its prompt on row 24 in yellow, the columns either side blank, and the
// frame with its title around it.
void ExpectPageShown(int page) {
  SCOPED_TRACE(testing::Message() << "page " << page);
  for (int row = 1; row <= kHelpPageRows; ++row) {
    EXPECT_EQ(kVideo.Text(2, row, 75), PageRow(page, row)) << "row " << row;
    uint8_t attr = row < kHelpPageRows ? kTextAttr : kHelpPromptAttr;
    for (int column = 2; column < 77; ++column) ASSERT_EQ(kVideo.Attr(column, row), attr) << "row " << row;
    EXPECT_EQ(kVideo.Text(1, row, 1) + kVideo.Text(77, row, 2), "   ") << "row " << row;
  }
  EXPECT_EQ(kVideo.Char(0, 0), 0xC9);
  EXPECT_EQ(kVideo.Char(79, 0), 0xBB);
  EXPECT_EQ(kVideo.Char(0, 24), 0xC8);
  EXPECT_EQ(kVideo.Char(79, 24), 0xBC);
  EXPECT_EQ(kVideo.Text(33, 0, 14), " Portlux Help ") << "title centred in the top line";
}

// The first row and the prompt of each page, as the operator reads them.
TEST(HelpPagesTable, PagesOpenAndEndAsTheyShould) {
  EXPECT_EQ(PageRow(1, 1).rfind("           P O R T L U X - Serial Communications display program", 0), 0u);
  EXPECT_EQ(PageRow(2, 1).rfind("  Alt-P    - Parameter change.", 0), 0u);
  EXPECT_EQ(PageRow(1, 23), Padded("                     Press any key to continue...", 75));
  EXPECT_EQ(PageRow(2, 23), Padded("                     Press any key to continue...", 75));
  EXPECT_EQ(PageRow(3, 23), Padded("                       Press any key to exit...", 75));
  for (int i = 0; i < kHelpPageCount * kHelpPageRows; ++i)
    EXPECT_EQ(HelpPages[i].length, 75) << "row index " << i;
}

// Page 2 row 5 ends the macro sentence of row 4 by naming @ as the
// backspace, then begins the next with "The 10 macro keys are".
TEST(HelpPagesTable, MacroRowNamesTheBackspaceCharacter) {
  std::string row = PageRow(2, 5);
  EXPECT_EQ(row.substr(0, 14), std::string(13, ' ') + row[13]);
  EXPECT_NE(row[13], ' ');
  size_t end = row.find_last_not_of(' ');
  const std::string last = "The 10 macro keys are";
  ASSERT_GE(end + 1, last.size());
  EXPECT_EQ(row.substr(end + 1 - last.size(), last.size()), last);
  EXPECT_NE(row.find("@ "), std::string::npos);
  EXPECT_NE(row.find("backspace"), std::string::npos);
}

// Each key code shows the next page; the third leaves.
TEST_F(HelpScreensTest, ThreeKeysLeave) {
  const std::string before = kScreen.Bytes();
  const std::string keys[] = {"", "a", "ab"};
  for (int page = 1; page <= 3; ++page) {
    SetUp();
    ASSERT_FALSE(Run(ShowHelp, keys[page - 1])) << "waits on page " << page;
    ExpectPageShown(page);
    EXPECT_EQ(WindowCount, 1);
  }
  SetUp();
  ASSERT_TRUE(Run(ShowHelp, "abc"));
  ExpectClosed(before, 'c', "");
}

// F1 is two key codes, 00h and 3Bh.
TEST_F(HelpScreensTest, ExtendedKeyCountsAsTwoKeyCodes) {
  // On page 1 its two codes page twice: page 3 waits.
  ASSERT_FALSE(Run(ShowHelp, "\x1bOP"));
  ExpectPageShown(3);

  // On page 3 its 00h leaves and 3Bh stays queued for the main loop.
  SetUp();
  const std::string before = kScreen.Bytes();
  ASSERT_TRUE(Run(ShowHelp, "ab\x1bOP"));
  ExpectClosed(before, 0x00, "\x3b");
}

}  // namespace
