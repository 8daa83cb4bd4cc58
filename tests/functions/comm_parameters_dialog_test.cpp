#include "functions/comm_parameters_dialog.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "core/program_state.h"
#include "program/startup.h"
#include "input/field_editor.h"
#include "platform/headless/headless_host.h"
#include "platform/pc/bios_video.h"
#include "platform/pc/video_memory.h"
#include "screen/console.h"
#include "tests/input/key_script.h"
#include "tests/support/counted_texts.h"
#include "tests/support/screen_cells.h"

namespace {

std::string Line(int i) { return StringOf(State.ConfigLines[i]); }

const std::vector<KeyCode> kEnter = {kKeyEnter};

// The line parameters the dialog sets, compared in one go.
struct LineParams {
  uint8_t port;
  double baud;
  int16_t dataBits;
  uint8_t parity;
  int16_t stopBits;
  uint16_t delay;
  bool operator==(const LineParams&) const = default;
};
std::ostream& operator<<(std::ostream& out, const LineParams& p) {
  return out << "COM" << p.port + 1 << " " << p.baud << " " << p.dataBits << "/" << int{p.parity} << "/"
             << p.stopBits << " " << p.delay << " ms";
}
LineParams ParamsNow() {
  return {State.PortIndex, State.BaudRate, State.DataBits, State.Parity, State.StopBits, State.CharDelayMs};
}
void ExpectConfigLines(const std::vector<const char*>& lines) {
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(Line(i), lines[i - 1]) << "line " << i;
}

class CommParametersDialogTest : public ::testing::Test {
 protected:
  HeadlessHost* host = nullptr;

  // The settings texts of a fresh start, and the console as the Alt-P
  // window leaves it: the viewport inside the frame of columns 13-67, rows
  // 11-20, one empty line written, the cursor at the left edge of row 13.
  void SetUp() override {
    host = &ResetHeadless();
    ConsoleInit();
    State = ProgramState{};
    StartValues();
    SetViewport(14, 12, 66, 19);
    ConsoleWriteText("\r\n");
  }

  void Preset(const std::vector<const char*>& lines) {
    for (int i = 1; i <= 6; ++i) State.ConfigLines[i] = MakeText<80>(lines[i - 1]);
  }

  // The dialog with the keys of each field typed in turn.
  void Run(const std::vector<std::vector<KeyCode>>& fields) {
    std::vector<KeyCode> keys;
    for (const auto& f : fields) keys.insert(keys.end(), f.begin(), f.end());
    TypeKeys(*host, keys);
    CommParametersDialog();
    EXPECT_FALSE(host->InputLeft());
  }
  // The dialog with the keys typed, still waiting for a key when they ran
  // out: what it shows then is on the screen.
  void RunUntilWaiting(const std::vector<KeyCode>& keys) {
    TypeKeys(*host, keys);
    EXPECT_THROW(CommParametersDialog(), HeadlessStall);
  }
};

struct FieldPlace {
  int row;
  const char* prompt;
  int column, width;
};
constexpr FieldPlace kPlaces[] = {
    {13, " Communications port number (1 or 2): ", 52, 1},
    {14, " Baud rate (75-19200): ", 37, 5},
    {15, " Number of data bits (6, 7, 8): ", 46, 1},
    {16, " Data parity (O, E, N): ", 38, 1},
    {17, " Number of stop bits (1, 2): ", 43, 1},
    {18, " Intercharacter delay for macros/files:", 54, 3},
};

TEST_F(CommParametersDialogTest, DefaultsConfirmedLeaveTheSettingsUnchanged) {
  Run({kEnter, kEnter, kEnter, kEnter, kEnter, kEnter});
  EXPECT_EQ(ParamsNow(), (LineParams{0, 1200, 8, 0, 1, 0}));
  EXPECT_EQ(State.SettingsChanged, 0);
  ExpectConfigLines({"1", "1200", "8", "N", "1", "0"});

  // Prompts in white from column 14, each field right after its prompt in
  // black on grey, the unit after the delay field.
  const char* shown[] = {"1", "1200 ", "8", "N", "1", "0  "};
  for (int i = 0; i < 6; ++i) {
    const FieldPlace& p = kPlaces[i];
    int promptLength = static_cast<int>(std::string(p.prompt).size());
    EXPECT_EQ(kScreen.Text(14, p.row, promptLength), p.prompt) << i;
    EXPECT_EQ(kScreen.Attr(14, p.row), 0x0F) << i;
    EXPECT_EQ(kScreen.Text(p.column, p.row, p.width), shown[i]) << i;
    for (int c = 0; c < p.width; ++c) EXPECT_EQ(kScreen.Attr(p.column + c, p.row), 0x70) << i;
  }
  EXPECT_EQ(kScreen.Text(57, 18, 2), "ms");
  EXPECT_EQ(kScreen.Attr(57, 18), 0x0F);
  // No line end after the last field: the cursor stays on its row.
  EXPECT_EQ(Cursor.row, 18 - 1);
}

TEST_F(CommParametersDialogTest, SettingsChangedIsNeverCleared) {
  State.SettingsChanged = 1;
  Run({kEnter, kEnter, kEnter, kEnter, kEnter, kEnter});
  EXPECT_EQ(State.SettingsChanged, 1);
}

// Each field cleared and confirmed: its empty-entry text, from a preset that
// differs from it, so that the change shows in SettingsChanged.
TEST_F(CommParametersDialogTest, ClearedFieldsTakeTheirEmptyEntryTexts) {
  struct Case {
    int field;
    const char* preset;
    const char* stored;
  };
  const Case cases[] = {{1, "2", "1"}, {3, "7", "8"}, {4, "E", "N"}, {5, "2", "1"}, {6, "0", "00"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    SetUp();
    State.ConfigLines[c.field] = MakeText<80>(c.preset);
    std::vector<std::vector<KeyCode>> keys(6, kEnter);
    keys[c.field - 1] = {kKeyCtrlBackspace, kKeyEnter};
    Run(keys);
    EXPECT_EQ(Line(c.field), c.stored);
    EXPECT_EQ(State.SettingsChanged, 1);
    EXPECT_EQ(ParamsNow(), (LineParams{0, 1200, 8, 0, 1, 0}));
  }
  // The port field cleared from its default stores the same "1": no change.
  SetUp();
  Run({{kKeyDel, kKeyEnter}, kEnter, kEnter, kEnter, kEnter, kEnter});
  EXPECT_EQ(Line(1), "1");
  EXPECT_EQ(State.SettingsChanged, 0);
}

// A rate that is not one of the eleven keeps the operator in the baud
// field, with no sound: the next prompt is not written.
TEST_F(CommParametersDialogTest, RefusedRatesStayInTheBaudField) {
  for (const char* entry : {"1201", "0", "", "19201", "99999"}) {
    SCOPED_TRACE(entry);
    SetUp();
    std::vector<KeyCode> keys = {kKeyEnter, kKeyCtrlBackspace};
    for (char ch : std::string(entry)) keys.push_back(static_cast<KeyCode>(ch));
    keys.push_back(kKeyEnter);
    RunUntilWaiting(keys);
    std::string field = std::string(entry) + std::string(5 - std::string(entry).size(), ' ');
    EXPECT_EQ(kScreen.Text(37, 14, 5), field);
    EXPECT_EQ(Cursor.row, 14 - 1);
    EXPECT_EQ(Cursor.column, 37 - 1);  // edited again from its start
    EXPECT_NE(kScreen.Text(14, 15, 10), " Number of");
    EXPECT_EQ(Line(2), "1200");
    EXPECT_TRUE(host->tones.empty());
  }
}

TEST_F(CommParametersDialogTest, BaudFieldIsEditedAgainFromTheRefusedText) {
  // 1201 refused; the field keeps it, so End, Backspace and 0 make 1200,
  // the preset again: nothing changed.
  Run({kEnter, {kKeyCtrlBackspace, '1', '2', '0', '1', kKeyEnter, kKeyEnd, kKeyBackspace, '0', kKeyEnter}, kEnter,
       kEnter, kEnter, kEnter});
  EXPECT_EQ(State.BaudRate, 1200.0);
  EXPECT_EQ(Line(2), "1200");
  EXPECT_EQ(State.SettingsChanged, 0);
}

TEST_F(CommParametersDialogTest, LeadingZerosAreAcceptedAndKept) {
  Run({kEnter, {kKeyCtrlBackspace, '0', '0', '7', '5', kKeyEnter}, kEnter, kEnter, kEnter, kEnter});
  EXPECT_EQ(State.BaudRate, 75.0);
  EXPECT_EQ(Line(2), "0075");
  EXPECT_EQ(State.SettingsChanged, 1);
}

TEST_F(CommParametersDialogTest, TypedEntriesAndEscTakeTheText) {
  // Overwrite 1200 with 9600 and leave with Esc; a lower-case e for parity;
  // 2 stop bits ended with Tab; a delay of 250.
  Run({{'2', kKeyEsc}, {'9', '6', kKeyEsc}, {'7', kKeyEnter}, {'e', kKeyEnter}, {'2', kKeyTab},
       {'2', '5', '0', kKeyEnter}});
  EXPECT_EQ(ParamsNow(), (LineParams{1, 9600, 7, 1, 2, 250}));
  ExpectConfigLines({"2", "9600", "7", "E", "2", "250"});
  EXPECT_EQ(State.SettingsChanged, 1);
}

TEST_F(CommParametersDialogTest, PresetOutsideTheAllowedSetShowsAndStays) {
  State.ConfigLines[1] = MakeText<80>("3");
  RunUntilWaiting({});
  EXPECT_EQ(kScreen.Char(52, 13), '3');

  SetUp();
  State.ConfigLines[1] = MakeText<80>("3");
  State.PortIndex = 1;
  Run({kEnter, kEnter, kEnter, kEnter, kEnter, kEnter});
  EXPECT_EQ(State.PortIndex, 0);  // COM1
  EXPECT_EQ(Line(1), "3");
  EXPECT_EQ(State.SettingsChanged, 0);
}

// Presets as a settings file may hold them, confirmed unchanged: the
// dialog passes them on without a range check of its own; a text that is
// not a number, or one too large for its variable, gives 0.
TEST_F(CommParametersDialogTest, PresetsConvertAsNumbers) {
  struct Case {
    std::vector<const char*> lines;
    LineParams params;  // the parity was 2 (odd) before the dialog
  };
  const Case cases[] = {
      {{"2", "19200", "5", "O", "3", "999"}, {1, 19200, 5, 2, 3, 999}},
      {{"21", " 300", "x7", "E", "-1", "65536"}, {1, 300, 0, 1, -1, 0}},
      {{"x", "0110", "70000", "N", "2x", "65535"}, {0, 110, 0, 0, 0, 65535}},
      {{"1", "9600", " 7", "x", "", "007"}, {0, 9600, 7, 2, 1, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines[0]);
    SetUp();
    Preset(c.lines);
    State.Parity = 2;
    Run({kEnter, kEnter, kEnter, kEnter, kEnter, kEnter});
    EXPECT_EQ(ParamsNow(), c.params);
  }
}

TEST_F(CommParametersDialogTest, NonNumericBaudPresetIsRefused) {
  Preset({"1", "12a", "8", "N", "1", "0"});
  RunUntilWaiting({kKeyEnter, kKeyEnter});
  EXPECT_EQ(kScreen.Text(37, 14, 5), "12a  ");
  EXPECT_EQ(Cursor.row, 14 - 1);
}

// Enter on every field, without the dialog: each settings text taken as the
// dialog takes it confirmed unchanged, the same values, texts and change
// flag, with nothing drawn and no key read.
TEST_F(CommParametersDialogTest, ConfirmingTakesThePresetsAsSixEnters) {
  struct Case {
    std::vector<const char*> lines;
    uint8_t settingsChanged;  // before
  };
  const Case cases[] = {
      {{"1", "1200", "8", "N", "1", "0"}, 0},
      {{"1", "1200", "8", "N", "1", "0"}, 1},           // never cleared
      {{"2", "19200", "5", "O", "3", "999"}, 0},        // outside the allowed sets: kept
      {{"21", " 300", "x7", "E", "-1", "65536"}, 0},    // not numbers: 0
      {{"3", "0075", "7", "x", "2", "007"}, 0},         // parity left as it was
      {{"1", "2400", "8", "", "", ""}, 0},              // a three-line file: empty entries
      {{"", "9600", "", "", "", ""}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.lines));
    SetUp();
    Preset(c.lines);
    State.Parity = 2;
    State.SettingsChanged = c.settingsChanged;
    const ProgramState before = State;
    const std::string screen = kScreen.Bytes();
    const HardwareCursor cursor = Cursor;

    ASSERT_TRUE(ConfirmCommParameters());
    EXPECT_EQ(kScreen.Bytes(), screen);
    EXPECT_EQ(Cursor.row, cursor.row);
    EXPECT_EQ(Cursor.column, cursor.column);
    const LineParams confirmed = ParamsNow();
    std::vector<std::string> confirmedLines;
    for (int i = 1; i <= 6; ++i) confirmedLines.push_back(Line(i));
    const uint8_t confirmedChanged = State.SettingsChanged;

    State = before;
    Run({kEnter, kEnter, kEnter, kEnter, kEnter, kEnter});
    EXPECT_EQ(confirmed, ParamsNow());
    for (int i = 1; i <= 6; ++i) EXPECT_EQ(confirmedLines[i - 1], Line(i)) << "line " << i;
    EXPECT_EQ(confirmedChanged, State.SettingsChanged);
  }
}

// A baud rate the dialog refuses cannot be confirmed: the answer is false,
// the baud text stays, and the dialog that then asks ends where it would
// alone (the port field's empty text already taken as "1", as its Enter
// takes it).
TEST_F(CommParametersDialogTest, ARefusedBaudPresetIsNotConfirmed) {
  for (const char* baud : {"115200", "12a", "", "1201"}) {
    SCOPED_TRACE(baud);
    SetUp();
    Preset({"1", baud, "8", "N", "1", "0"});
    EXPECT_FALSE(ConfirmCommParameters());
    EXPECT_EQ(Line(2), baud);
    EXPECT_EQ(State.SettingsChanged, 0);
  }
  const std::vector<std::vector<KeyCode>> answers = {
      kEnter, {kKeyCtrlBackspace, '9', '6', '0', '0', kKeyEnter}, kEnter, kEnter, kEnter, kEnter};
  SetUp();
  Preset({"", "115200", "7", "E", "2", "5"});
  Run(answers);
  const LineParams alone = ParamsNow();
  std::vector<std::string> aloneLines;
  for (int i = 1; i <= 6; ++i) aloneLines.push_back(Line(i));

  SetUp();
  Preset({"", "115200", "7", "E", "2", "5"});
  EXPECT_FALSE(ConfirmCommParameters());
  Run(answers);
  EXPECT_EQ(ParamsNow(), alone);
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(Line(i), aloneLines[i - 1]) << "line " << i;
  EXPECT_EQ(State.SettingsChanged, 1);
}

}  // namespace
