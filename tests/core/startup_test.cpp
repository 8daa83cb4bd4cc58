// Start-up and shutdown on the headless PC in a scratch folder: the start
// values and the files read, the logo and the banner around the parameters
// dialog, and Esc's orderly end that rewrites "PORTLUX.CFG" only when a
// setting changed.
#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>

#include "core/capture_file.h"
#include "core/program_state.h"
#include "core/settings_files.h"
#include "platform/dos/direct_start.h"
#include "platform/dos/text_file.h"
#include "platform/pc/bios_video.h"
#include "platform/pc/video_memory.h"
#include "program/main_loop.h"
#include "program/shutdown.h"
#include "program/startup.h"
#include "screen/console.h"
#include "screen/screen_primitives.h"
#include "screen/screen_roles.h"
#include "screen/window_stack.h"
#include "tests/platform/file_size_limit.h"
#include "tests/support/counted_texts.h"
#include "tests/support/program_fixture.h"
#include "tests/support/screen_cells.h"

namespace fs = std::filesystem;

namespace {

// Screen text where "╔" etc. are their code page 437 bytes.
constexpr char kTopLeft = '\xC9';
constexpr char kHorizontal = '\xCD';

class StartUpTest : public ProgramTest {
 protected:
  void TearDown() override {
    while (WindowCount > 0) CloseWindow();  // a start-up stopped inside the banner
    ProgramTest::TearDown();
  }

  // StartUp up to the dialog's wait for a key that never comes: the
  // screen as the operator sees it then.
  void StartUpUntilItWaits(const std::string& keys) {
    host->Type(keys);
    EXPECT_THROW(ConsoleAndStartUp(), HeadlessStall);
  }
  // The entry sequence up to StartUp's end.
  static void ConsoleAndStartUp() {
    ConsoleInit();
    ScreenStartup();
    StartUp();
  }
  // Runs `action` to the program's end; its exit code, or -1.
  static int ExitCode(const std::function<void()>& action) {
    try {
      action();
    } catch (const ProgramExit& exit) {
      return exit.code;
    }
    return -1;
  }
  // The program from start to Esc, the dialog answered with `dialogKeys`.
  int RunToEsc(const std::string& dialogKeys) {
    host->Type(dialogKeys);
    host->TypeAt(host->now + 100000, "\x1b");
    return ExitCode([] { MainProgram(); });
  }
  static bool WholeScreenIs(uint8_t ch, uint8_t attr) {
    for (int row = 1; row <= 25; ++row)
      for (int column = 1; column <= 80; ++column)
        if (kScreen.Char(column, row) != ch || kScreen.Attr(column, row) != attr) return false;
    return true;
  }
};

TEST_F(StartUpTest, WithNeitherFileTheDefaultsStandAndTheLineOpensAt1200_8N1) {
  Enter();
  EXPECT_EQ(ConfigTexts(), (std::array<std::string, 6>{"1", "1200", "8", "N", "1", "0"}));
  for (int i = 1; i <= 10; ++i) EXPECT_EQ(State.Macros[i].length, 0) << i;
  EXPECT_EQ(State.MacroFileName.length, 0) << "emptied: no PORTLUX.MAC";
  EXPECT_EQ(State.SettingsChanged, 0);
  EXPECT_EQ(State.FilterAnd, 0xFF);
  EXPECT_EQ(State.FilterOr, 0);
  EXPECT_EQ(State.FilterXor, 0);
  EXPECT_EQ(State.MacroDelayOn, 1);
  EXPECT_EQ(State.CaptureOn, 0);
  EXPECT_EQ(State.PortIndex, 0);
  EXPECT_EQ(State.CharDelayMs, 0);
  ASSERT_FALSE(line->settingsApplied.empty());
  EXPECT_EQ(line->settingsApplied.back(), (LineSettings{1200, 8, 'N', 1}));
  EXPECT_TRUE(line->acquired);
}

TEST_F(StartUpTest, TheMacroFileAndTheSettingsFileAreReadAndPresetTheDialog) {
  Put("PORTLUX.MAC", "3\r\nATZ\r\n0\r\n2\r\nhi\r\n");
  Put("PORTLUX.CFG", "2\r\n9600\r\n7\r\nE\r\n2\r\n50\r\n");
  Enter();
  EXPECT_EQ(StringOf(State.MacroFileName), "PORTLUX.MAC");
  EXPECT_EQ(StringOf(State.Macros[1]), "ATZ");
  EXPECT_EQ(StringOf(State.Macros[3]), "hi");
  EXPECT_EQ(ConfigTexts(), (std::array<std::string, 6>{"2", "9600", "7", "E", "2", "50"}));
  EXPECT_EQ(State.SettingsChanged, 0) << "confirmed unchanged";
  EXPECT_EQ(State.PortIndex, 1);
  EXPECT_EQ(State.CharDelayMs, 50);
  ASSERT_FALSE(host->lines[1].settingsApplied.empty());
  EXPECT_EQ(host->lines[1].settingsApplied.back(), (LineSettings{9600, 7, 'E', 2}));
}

// The reader leaves lines 4-6 empty; the dialog's empty entries fill them,
// which is a change, so the file is rewritten at the end.
TEST_F(StartUpTest, AThreeLineSettingsFileIsCompletedByTheDialogAndRewrittenAtEsc) {
  Put("PORTLUX.CFG", "1\r\n2400\r\n8\r\n");
  EXPECT_EQ(RunToEsc(kConfirmStartupDialog), 0);
  EXPECT_EQ(ConfigTexts(), (std::array<std::string, 6>{"1", "2400", "8", "N", "1", "00"}));
  EXPECT_EQ(Get("PORTLUX.CFG"), "1\r\n2400\r\n8\r\nN\r\n1\r\n00\r\n");
}

TEST_F(StartUpTest, AReadOnlySettingsFileIsTreatedAsAbsent) {
  Put("PORTLUX.CFG", "2\r\n9600\r\n7\r\nE\r\n2\r\n5\r\n");
  fs::permissions("PORTLUX.CFG", fs::perms(0444));
  Enter();
  EXPECT_EQ(ConfigTexts(), (std::array<std::string, 6>{"1", "1200", "8", "N", "1", "0"}));
  EXPECT_EQ(State.PortIndex, 0);
}

TEST_F(StartUpTest, ALowerCaseSettingsFileIsFound) {
  Put("portlux.cfg", "2\r\n300\r\n8\r\nN\r\n1\r\n0\r\n");
  Enter();
  EXPECT_EQ(StringOf(State.ConfigLines[2]), "300");
  EXPECT_EQ(State.PortIndex, 1);
}

TEST_F(StartUpTest, TheLogoAndTheBannerFrameTheDialogsPrompts) {
  StartUpUntilItWaits("\r\r\r\r\r");  // waiting in the sixth field: every prompt shown
  for (int row = 1; row <= 7; ++row) {
    SCOPED_TRACE(row);
    const CountedText<70>& logo = LogoRows[row - 1];
    EXPECT_EQ(kScreen.Text(5, row, 70), std::string(reinterpret_cast<const char*>(logo.chars), 70));
    EXPECT_TRUE(kScreen.RunHasAttr(5, row, 70, 0x07));
    EXPECT_EQ(kScreen.Text(1, row, 4), "    ");
    EXPECT_EQ(kScreen.Text(75, row, 6), "      ");
  }
  // The banner: a double frame on columns 13-67, rows 9-19, with its shadow.
  EXPECT_EQ(kScreen.Text(13, 9, 3), (std::string{kTopLeft, kHorizontal, kHorizontal}));
  EXPECT_EQ(kScreen.Char(67, 19), 0xBC);
  EXPECT_EQ(kScreen.Attr(68, 10), 0x07);
  EXPECT_EQ(kScreen.Text(14, 20, 55), std::string(55, ' '));
  // Yellow banner text, white prompts, fields in 70h.
  const std::string version = "     Version: 4.2       Last revised: 15 Apr 88";
  EXPECT_EQ(kScreen.Text(14, 11, static_cast<int>(version.size())), version);
  EXPECT_EQ(kScreen.Attr(19, 11), 0x0E);
  EXPECT_NE(kScreen.Text(14, 10, 53), std::string(53, ' ')) << "a copyright line";
  EXPECT_EQ(kScreen.Attr(14, 10), 0x0E);
  EXPECT_EQ(kScreen.Text(14, 12, 53), std::string(53, ' '));
  const char* prompts[] = {" Communications port number (1 or 2): ", " Baud rate (75-19200): ",
                           " Number of data bits (6, 7, 8): ", " Data parity (O, E, N): ",
                           " Number of stop bits (1, 2): ", " Intercharacter delay for macros/files:"};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(prompts[i]);
    EXPECT_EQ(kScreen.Text(14, 13 + i, static_cast<int>(std::strlen(prompts[i]))), prompts[i]);
    EXPECT_EQ(kScreen.Attr(14, 13 + i), 0x0F);
  }
  EXPECT_EQ(kScreen.Text(52, 13, 1), "1");
  EXPECT_EQ(kScreen.Text(37, 14, 5), "1200 ");
  EXPECT_EQ(kScreen.Attr(54, 18), 0x70) << "the delay field being edited";
  EXPECT_EQ(WindowCount, 1);
}

TEST_F(StartUpTest, AfterTheDialogTheBannerIsGoneAndTheLogoShows) {
  host->Type(kConfirmStartupDialog);
  ConsoleAndStartUp();
  EXPECT_EQ(WindowCount, 0);
  EXPECT_EQ(kScreen.Text(5, 1, 70), std::string(reinterpret_cast<const char*>(LogoRows[0].chars), 70));
  for (int row = 9; row <= 20; ++row) EXPECT_EQ(kScreen.Text(13, row, 56), std::string(56, ' ')) << row;
}

TEST_F(StartUpTest, OnAMonochromeDisplayTheMonochromeModeIsSelected) {
  ResetMachine(true);
  host->Type(kConfirmStartupDialog);
  ConsoleAndStartUp();
  EXPECT_EQ(BiosVideoMode(), kMonoTextMode);
  EXPECT_EQ(kScreen.On(kMonoSegment).Char(5, 1), LogoRows[0].chars[0]);
  EXPECT_EQ(kScreen.On(kMonoSegment).Char(6, 1), LogoRows[0].chars[1]);
}

TEST_F(StartUpTest, EscWithNothingChangedWritesNoSettingsFileAndLeavesTheScreenClear) {
  EXPECT_EQ(RunToEsc(kConfirmStartupDialog), 0);
  EXPECT_FALSE(fs::exists("PORTLUX.CFG"));
  EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 0);
  EXPECT_TRUE(WholeScreenIs(' ', 0x0F)) << "cleared in white on black";
  EXPECT_EQ(State.QuitRequested, 1);
  EXPECT_FALSE(line->acquired);
  ASSERT_FALSE(line->modemApplied.empty());
  EXPECT_FALSE(line->modemApplied.back().dtr);
}

TEST_F(StartUpTest, AChangedBaudRateIsInTheSettingsFileAfterEsc) {
  EXPECT_EQ(RunToEsc("\r9600\r\r\r\r\r"), 0);
  EXPECT_EQ(Get("PORTLUX.CFG"), "1\r\n9600\r\n8\r\nN\r\n1\r\n0\r\n");
  EXPECT_NE(std::find(line->settingsApplied.begin(), line->settingsApplied.end(), LineSettings{9600, 8, 'N', 1}),
            line->settingsApplied.end());
}

TEST_F(StartUpTest, ShutDownClosesTheCaptureFileWithItsData) {
  Enter();
  State.CaptureOn = 1;
  CaptureOpen();
  CaptureAppend('q');
  EXPECT_EQ(ExitCode([] { ShutDown(); }), 0);
  EXPECT_FALSE(FileIsOpen(State.CaptureFile));
  EXPECT_EQ(CaptureContents(), "q");
}

TEST_F(StartUpTest, ASettingsWriteThatFailsHalfWayLeavesTheOldFileWholeAndStopsWithItsCode) {
  const std::string old = "1\r\n1200\r\n8\r\nN\r\n1\r\n0\r\n";
  Put("PORTLUX.CFG", old);
  Enter();
  State.ConfigLines[2] = MakeText<80>("19200");
  State.SettingsChanged = 1;
  int code;
  {
    FileSizeLimit limit(8);
    code = ExitCode([] { ShutDown(); });
  }
  EXPECT_EQ(code, 101) << "disk write error";
  EXPECT_EQ(Get("PORTLUX.CFG"), old);
  EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1) << "no new file left";
  EXPECT_FALSE(line->acquired) << "the line is released on the way out";
}

// A direct start: no key read, no logo and no banner drawn, the line opened
// with the settings texts as Enter on each field takes them.
class DirectStartTest : public StartUpTest {
 protected:
  void SetUp() override {
    StartUpTest::SetUp();
    SetDirectStart(true);
  }
  // The screen, the hardware cursor, and the console's viewport, cursor and
  // attribute, as the program leaves them.
  static std::string Screen() {
    const uint8_t* cells = VideoSegmentBase(kColourSegment);
    const uint8_t state[] = {Cursor.startLine, Cursor.endLine, Cursor.row,     Cursor.column,
                             Console.left,     Console.top,    Console.right,  Console.bottom,
                             Console.column,   Console.row,    Console.attribute};
    return std::string(cells, cells + kScreenBytes) + std::string(state, state + sizeof state);
  }
};

TEST_F(DirectStartTest, TheSettingsFileOpensTheLineWithNoKeyAndNothingChanged) {
  Put("PORTLUX.MAC", "3\r\nATZ\r\n");
  Put("PORTLUX.CFG", "2\r\n9600\r\n7\r\nE\r\n2\r\n50\r\n");
  EnterProgram();
  EXPECT_EQ(StringOf(State.Macros[1]), "ATZ");
  EXPECT_EQ(ConfigTexts(), (std::array<std::string, 6>{"2", "9600", "7", "E", "2", "50"}));
  EXPECT_EQ(State.SettingsChanged, 0);
  EXPECT_EQ(State.PortIndex, 1);
  EXPECT_EQ(State.CharDelayMs, 50);
  ASSERT_FALSE(host->lines[1].settingsApplied.empty());
  EXPECT_EQ(host->lines[1].settingsApplied.back(), (LineSettings{9600, 7, 'E', 2}));
  EXPECT_TRUE(host->lines[1].acquired);
}

TEST_F(DirectStartTest, WithoutASettingsFileTheStartValuesOpenTheLineAndNoFileIsWritten) {
  EXPECT_EQ(ExitCode([this] {
              EnterProgram();
              EXPECT_EQ(ConfigTexts(), (std::array<std::string, 6>{"1", "1200", "8", "N", "1", "0"}));
              ASSERT_FALSE(line->settingsApplied.empty());
              EXPECT_EQ(line->settingsApplied.back(), (LineSettings{1200, 8, 'N', 1}));
              EXPECT_TRUE(line->acquired);
              host->Type("\x1b");
              while (!State.QuitRequested) MainLoopPass();
            }),
            0);
  EXPECT_FALSE(fs::exists("PORTLUX.CFG"));
}

// The empty entries of a short file take their texts as Enter gives them,
// which is a change: the file is rewritten at Esc as after the dialog.
TEST_F(DirectStartTest, AThreeLineSettingsFileIsCompletedAndRewrittenAtEsc) {
  Put("PORTLUX.CFG", "1\r\n2400\r\n8\r\n");
  EXPECT_EQ(RunToEsc(""), 0);
  EXPECT_EQ(Get("PORTLUX.CFG"), "1\r\n2400\r\n8\r\nN\r\n1\r\n00\r\n");
}

TEST_F(DirectStartTest, NeitherTheLogoNorTheBannerIsDrawn) {
  ConsoleAndStartUp();
  EXPECT_TRUE(WholeScreenIs(' ', 0x0F));
  EXPECT_EQ(WindowCount, 0);
}

// The main screen, its cursor and the console are those the dialog leaves,
// and stay so as traffic comes and goes.
TEST_F(DirectStartTest, TheMainScreenIsTheOneSixEntersGive) {
  const auto run = [this](bool direct) {
    ResetMachine();
    SetDirectStart(direct);
    Put("PORTLUX.CFG", "1\r\n9600\r\n8\r\nN\r\n1\r\n0\r\n");
    host->Type(direct ? "" : kConfirmStartupDialog);
    EnterProgram();
    std::string screens = Screen();
    host->Type("\x1b" "ex");  // Alt-E, then x echoed
    Receive("ab\r\ncd");
    EXPECT_TRUE(RunUntil([&] { return !host->InputLeft(); }));
    return screens + Screen();
  };
  const std::string asked = run(false);
  EXPECT_EQ(run(true), asked);
}

// A baud rate Enter cannot take needs the operator: the start is as without
// the request, logo, banner and the dialog waiting in the baud field.
TEST_F(DirectStartTest, ASettingsFilesBaudRateTheDialogRefusesIsAsked) {
  Put("PORTLUX.CFG", "1\r\n115200\r\n8\r\nN\r\n1\r\n0\r\n");
  StartUpUntilItWaits("\r");
  EXPECT_EQ(kScreen.Text(5, 1, 70), std::string(reinterpret_cast<const char*>(LogoRows[0].chars), 70));
  EXPECT_EQ(WindowCount, 1);
  EXPECT_EQ(kScreen.Text(14, 14, 29), " Baud rate (75-19200): 115200");
  EXPECT_EQ(Cursor.row, 14 - 1);
}

// Ctrl-Backspace (08h from the terminal) empties the baud field for 9600.
TEST_F(DirectStartTest, ARefusedBaudRateAnsweredInTheDialogIsInTheSettingsFileAfterEsc) {
  Put("PORTLUX.CFG", "1\r\n115200\r\n8\r\nN\r\n1\r\n0\r\n");
  EXPECT_EQ(RunToEsc("\r\x08" "9600\r\r\r\r\r"), 0);
  EXPECT_EQ(Get("PORTLUX.CFG"), "1\r\n9600\r\n8\r\nN\r\n1\r\n0\r\n");
}

}  // namespace
