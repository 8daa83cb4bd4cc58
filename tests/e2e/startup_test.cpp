// Start-up and shutdown as the terminal shows them: the logo and the banner
// with the parameters dialog, the line opened with what was entered, and
// Esc's end that writes "PORTLUX.CFG" only when a setting changed; a
// settings file that is a FIFO or huge never holds the program.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/pc/keyboard.h"
#include "tests/e2e/portlux_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kYellow = 14;
constexpr std::chrono::milliseconds kWithinASecond{1000};

const char* const kPrompts[] = {
    " Communications port number (1 or 2): ", " Baud rate (75-19200): ",
    " Number of data bits (6, 7, 8): ",       " Data parity (O, E, N): ",
    " Number of stop bits (1, 2): ",          " Intercharacter delay for macros/files: "};

class StartupE2e : public PortluxE2e {
 protected:
  std::string SettingsFile() const { return dir_ + "/PORTLUX.CFG"; }
  speed_t LineSpeed() {
    const termios t = line_.Termios();
    return cfgetospeed(&t);
  }
  // Answers the dialog field by field: `entries[i]` is typed once prompt i
  // shows on its row.
  testing::AssertionResult AnswerDialog(const std::string (&entries)[6]) {
    for (int i = 0; i < 6; ++i) {
      testing::AssertionResult shown = term_.WaitForText(13 + i, 14, kPrompts[i]);
      if (!shown) return shown << " (prompt " << i + 1 << ")";
      term_.Type(entries[i]);
    }
    return MainScreenDrawn();
  }
  // How far the program has read the file at `path`; -1 while it does not
  // have it open.
  long long ReadPosition(const std::string& path) const {
    const std::string fds = "/proc/" + std::to_string(term_.Pid()) + "/fd";
    DIR* dir = opendir(fds.c_str());
    long long position = -1;
    while (const dirent* entry = dir ? readdir(dir) : nullptr) {
      char target[PATH_MAX];
      const ssize_t n = readlink((fds + "/" + entry->d_name).c_str(), target, sizeof target);
      if (n <= 0 || std::string(target, static_cast<size_t>(n)) != path) continue;
      std::ifstream info("/proc/" + std::to_string(term_.Pid()) + "/fdinfo/" + entry->d_name);
      std::string key;
      while (info >> key >> position && key != "pos:") {
      }
    }
    if (dir) closedir(dir);
    return position;
  }
  testing::AssertionResult EscEnds() {
    term_.Type("\x1b");
    ExitStatus status;
    testing::AssertionResult ended = term_.WaitForExit(&status);
    if (!ended) return ended;
    if (!status.exited || status.code != 0)
      return testing::AssertionFailure() << "ended " << testing::PrintToString(status);
    return testing::AssertionSuccess();
  }
};

TEST_F(StartupE2e, TheLogoAndTheBannerShowWithTheDialogsPromptsAtTheirRows) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(term_.WaitForText(13, 14, kPrompts[0]));

  // Rows 1-7, columns 5-74: the block-letter logo, nothing but blocks,
  // shades and blanks.
  int blocks = 0;
  for (int row = 1; row <= 7; ++row) {
    EXPECT_EQ(term_.TextAt(row, 1, 4), "    ") << "row " << row;
    for (int col = 5; col <= 74; ++col) {
      const char32_t glyph = term_.CellAt(row, col).glyph;
      EXPECT_TRUE(glyph == U' ' || glyph == U'█' || glyph == U'▒') << "row " << row << " column " << col;
      blocks += glyph == U'█';
    }
  }
  EXPECT_GT(blocks, 100) << "seven letters' worth of blocks";

  // The banner's frame on columns 13-67, rows 9-19, its texts in yellow.
  EXPECT_TRUE(term_.WaitForText(9, 13, "╔══"));
  EXPECT_TRUE(term_.WaitForText(19, 65, "══╝"));
  EXPECT_TRUE(term_.WaitForText(11, 14, "     Version: 4.2       Last revised: 15 Apr 88"));
  EXPECT_EQ(term_.CellAt(11, 19).fg.pc, kYellow);
  EXPECT_NE(term_.TextAt(10, 14, 53), std::string(53, ' ')) << "the copyright line";
  EXPECT_EQ(term_.CellAt(13, 15).fg.pc, kWhite);

  // Enter on each field: every prompt on its row, then the main screen and
  // the line open at 1200 baud (its whole format: LineIsSetTo1200Baud8N1Raw,
  // through the same six Enters).
  ASSERT_TRUE(AnswerDialog({"\r", "\r", "\r", "\r", "\r", "\r"}));
  ASSERT_TRUE(WaitForLineOpen());
  EXPECT_EQ(LineSpeed(), speed_t(B1200));
}

TEST_F(StartupE2e, AChangedBaudRateReachesTheLineAndIsInTheSettingsFileAfterEsc) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(AnswerDialog({"\r", "9600\r", "\r", "\r", "\r", "\r"}));
  ASSERT_TRUE(WaitForLineOpen());
  EXPECT_TRUE(term_.WaitFor([&] { return LineSpeed() == B9600; }, "COM1 at 9600 baud"));
  EXPECT_FALSE(std::filesystem::exists(SettingsFile())) << "written at the end, not before";

  ASSERT_TRUE(EscEnds());
  std::ifstream in(SettingsFile(), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "1\r\n9600\r\n8\r\nN\r\n1\r\n0\r\n");
}

TEST_F(StartupE2e, EscWithNothingChangedClearsUpAndWritesNoSettingsFile) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(AnswerDialog({"\r", "\r", "\r", "\r", "\r", "\r"}));
  ASSERT_TRUE(WaitForLineOpen());

  ASSERT_TRUE(EscEnds());
  EXPECT_FALSE(std::filesystem::exists(SettingsFile()));
  EXPECT_TRUE(std::filesystem::is_empty(dir_)) << "nothing written in the working folder";
  ExpectTerminalRestored();
  ExpectLineReleased();
  for (int row = 1; row <= 26; ++row)
    EXPECT_EQ(term_.ScreenText(row).find_first_not_of(' '), std::string::npos)
        << "row " << row << " left on the user's screen: " << term_.ScreenText(row);
}

// The settings file cannot be written in a folder nobody may write: the
// program stops with the DOS code, after the line and the terminal were
// given back (its own CloseLine never ran).
TEST_F(StartupE2e, ASettingsFileThatCannotBeWrittenStopsWithItsCodeAfterEverythingIsGivenBack) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(AnswerDialog({"\r", "9600\r", "\r", "\r", "\r", "\r"}));
  ASSERT_TRUE(WaitForLineOpen());
  std::filesystem::permissions(dir_, std::filesystem::perms(0555));

  term_.Type("\x1b");
  ExitStatus status;
  ASSERT_TRUE(term_.WaitForExit(&status));
  std::filesystem::permissions(dir_, std::filesystem::perms(0755));
  EXPECT_TRUE(status.exited && status.code == 5) << testing::PrintToString(status) << " (access denied)";
  EXPECT_TRUE(term_.WaitFor([&] { return term_.ScreenContains("Runtime error 5"); }, "the error report"));
  EXPECT_FALSE(std::filesystem::exists(SettingsFile()));
  ExpectTerminalRestored();
  ExpectLineReleased();
}

struct FifoEnding {
  const char* what;
  int signal;  // 0: Esc
  int code;
};

void PrintTo(const FifoEnding& ending, std::ostream* os) { *os << ending.what; }

class FifoSettingsE2e : public StartupE2e, public testing::WithParamInterface<FifoEnding> {};

// A FIFO counts as absent at start; at the end, with nobody reading it, it
// is refused as a folder is (Esc) and never waited for (a break).
TEST_P(FifoSettingsE2e, NobodyReadingItTheProgramIsNeverHeld) {
  const FifoEnding ending = GetParam();
  ASSERT_EQ(mkfifo(SettingsFile().c_str(), 0666), 0);
  ASSERT_TRUE(Start());
  ASSERT_TRUE(AnswerDialog({"\r", "9600\r", "\r", "\r", "\r", "\r"}));
  ASSERT_TRUE(WaitForLineOpen());

  if (ending.signal)
    term_.Signal(ending.signal);
  else
    term_.Type("\x1b");
  ExitStatus status;
  ASSERT_TRUE(term_.WaitForExit(&status, kWithinASecond));
  EXPECT_TRUE(status.exited && status.code == ending.code) << testing::PrintToString(status);
  if (ending.code == 5) {
    EXPECT_TRUE(term_.WaitFor(
        [&] { return term_.ScreenContains("Runtime error 5: cannot create PORTLUX.CFG: No such device or address"); },
        "the error report"));
  }
  ExpectTerminalRestored();
  ExpectLineReleased();
  EXPECT_TRUE(std::filesystem::is_fifo(SettingsFile()));
}

INSTANTIATE_TEST_SUITE_P(Endings, FifoSettingsE2e,
                         testing::Values(FifoEnding{"Esc", 0, 5}, FifoEnding{"SIGTERM", SIGTERM, kBreakExitCode}),
                         [](const testing::TestParamInfo<FifoEnding>& param) { return std::string(param.param.what); });

TEST_F(StartupE2e, AFifoWithAReaderAsTheSettingsFileTakesTheSettings) {
  ASSERT_EQ(mkfifo(SettingsFile().c_str(), 0666), 0);
  const int reader = open(SettingsFile().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  ASSERT_TRUE(Start());
  ASSERT_TRUE(AnswerDialog({"\r", "9600\r", "\r", "\r", "\r", "\r"}));
  ASSERT_TRUE(EscEnds());
  char got[256];
  const ssize_t n = read(reader, got, sizeof got);
  close(reader);
  EXPECT_EQ(std::string(got, n > 0 ? static_cast<size_t>(n) : 0), "1\r\n9600\r\n8\r\nN\r\n1\r\n0\r\n");
}

// 4 GiB without a line end takes many seconds to read through; a break
// while it is read stops the program at once.
TEST_F(StartupE2e, SigtermWhileAHugeSettingsFileIsReadEndsTheProgramWithinASecond) {
  std::ofstream(SettingsFile()).close();
  std::filesystem::resize_file(SettingsFile(), 4ull << 30);  // sparse: zero bytes, one line
  ASSERT_TRUE(Start());
  ASSERT_TRUE(term_.WaitFor([&] { return ReadPosition(SettingsFile()) > (16 << 20); },
                            "the settings file being read"));

  const auto sent = Clock::now();
  term_.Signal(SIGTERM);
  ExitStatus status;
  ASSERT_TRUE(term_.WaitForExit(&status, kWithinASecond));
  EXPECT_LT(Clock::now() - sent, kWithinASecond);
  EXPECT_TRUE(status.exited && status.code == kBreakExitCode) << testing::PrintToString(status);
  ExpectTerminalRestored();
  ExpectLineReleased();
}

}  // namespace
