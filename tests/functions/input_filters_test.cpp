// The input filters dialog: the three masks as two hex digits each, preset
// with their values, stored whatever key ended the entry.
#include "functions/input_filters_dialog.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "core/program_state.h"
#include "input/field_editor.h"
#include "screen/screen_roles.h"
#include "tests/functions/info_help_fixture.h"
#include "tests/input/key_script.h"

namespace {

struct Masks {
  uint8_t andMask, orMask, xorMask;
  bool operator==(const Masks&) const = default;
};
void PrintTo(const Masks& m, std::ostream* os) {
  *os << std::hex << "AND " << int{m.andMask} << " OR " << int{m.orMask} << " XOR " << int{m.xorMask};
}
Masks MasksNow() { return {State.FilterAnd, State.FilterOr, State.FilterXor}; }

// The main screen with some traffic and the masks at their start values
// (the information screen's set-up).
class InputFiltersDialogTest : public InfoHelpTest {
 protected:
  // Runs the dialog with `keys`; false when it was left waiting for a key
  // after they ran out (its window is then still there to be read).
  bool Run(const std::vector<KeyCode>& keys) {
    TypeKeys(*host, keys);
    return ProgramTest::Run(InputFiltersDialog);
  }
};

struct FieldCase {
  int entered;  // fields confirmed before the dialog waits
  int column, row;
  const char* preset;
};

// Each field is shown with its mask's value in black on light grey, right
// after its prompt, when the dialog comes to it.
TEST_F(InputFiltersDialogTest, FieldsShowTheCurrentMasks) {
  const FieldCase cases[] = {{0, 57, 11, "FF"}, {1, 56, 12, "00"}, {2, 66, 13, "00"}};
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(c.entered);
    SetUp();
    ASSERT_FALSE(Run(std::vector<KeyCode>(c.entered, kKeyEnter)));
    EXPECT_EQ(kVideo.Text(c.column - 1, c.row - 1, 2), c.preset);
    EXPECT_EQ(kVideo.Attr(c.column - 1, c.row - 1), kFieldAttr);
    EXPECT_EQ(kVideo.Attr(c.column, c.row - 1), kFieldAttr);
  }
  // The whole dialog, waiting in its last field.
  // The whole dialog (0-based positions), waiting in its last field.
  EXPECT_EQ(kVideo.Text(29, 8, 22), " Change Input Filters ");
  EXPECT_EQ(kVideo.Text(11, 10, 47), " AND filter for incoming characters (0-FFh): FF");
  EXPECT_EQ(kVideo.Text(11, 11, 46), " OR filter for incoming characters (0-FFh): 00");
  EXPECT_EQ(kVideo.Text(11, 12, 56), " Exclusive OR filter for incoming characters (0-FFh): 00");
  EXPECT_EQ(kVideo.Attr(11, 10), kTextAttr);
  EXPECT_EQ(kVideo.Char(10, 8), 0xC9) << "double frame";
}

TEST_F(InputFiltersDialogTest, PresetsKeepTheirLeadingZero) {
  State.FilterAnd = 0x0A;
  ASSERT_FALSE(Run({}));
  EXPECT_EQ(kVideo.Text(56, 10, 2), "0A");
}

struct EntryCase {
  const char* what;
  Masks before;
  std::vector<KeyCode> keys;
  Masks after;
};

TEST_F(InputFiltersDialogTest, EntriesBecomeMasks) {
  const std::vector<KeyCode> clear = {kKeyCtrlBackspace, kKeyEnter};
  auto join = [](std::initializer_list<std::vector<KeyCode>> parts) {
    std::vector<KeyCode> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  };
  const EntryCase cases[] = {
      {"Enter three times", {0xFF, 0x00, 0x00}, {kKeyEnter, kKeyEnter, kKeyEnter}, {0xFF, 0x00, 0x00}},
      {"7F over FF", {0xFF, 0x00, 0x00}, join({KeysOf("7F\r"), {kKeyEnter, kKeyEnter}}), {0x7F, 0x00, 0x00}},
      {"cleared fields", {0x12, 0x34, 0x56}, join({clear, clear, clear}), {0xFF, 0x00, 0x00}},
      {"a single digit", {0xFF, 0x00, 0x00}, join({{'8', kKeyDel, kKeyEnter}, KeysOf("\r\r")}), {0x08, 0x00, 0x00}},
      {"lower case", {0xFF, 0x00, 0x00}, KeysOf("\rab\rc\r"), {0xFF, 0xAB, 0xC0}},
      {"not hex", {0xFF, 0x00, 0x00}, KeysOf("G7\r\rz\r"), {0x7F, 0x00, 0x00}},
      {"Esc keeps the text", {0xFF, 0x11, 0x00}, {'3', kKeyEsc, kKeyEsc, '5', kKeyEsc}, {0x3F, 0x11, 0x50}},
  };
  for (const EntryCase& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    State.FilterAnd = c.before.andMask;
    State.FilterOr = c.before.orMask;
    State.FilterXor = c.before.xorMask;
    ASSERT_TRUE(Run(c.keys));
    EXPECT_EQ(MasksNow(), c.after);
  }
}

// The window goes, the screen under it comes back, and traffic goes on at
// the ASCII cursor in the colours of received bytes.
TEST_F(InputFiltersDialogTest, ReturnsToTheAsciiAreaWhereItWas) {
  const std::string screen = kScreen.Bytes();
  ASSERT_TRUE(Run(KeysOf("\r\r\r")));
  EXPECT_TRUE(kScreen.Bytes() == screen);
  ExpectAsciiAreaActive();
  EXPECT_EQ(State.SettingsChanged, 0) << "the masks are no setting";
}

}  // namespace
