// The command line of the built program: --help, --version and --list print
// and exit 0 without taking the terminal, a bad argument exits 2 with its
// message, a line argument maps COM1 whatever the environment says, and -y
// (PORTLUX_START=direct) opens the line with no dialog.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/e2e/portlux_fixture.h"

namespace {

class CommandLineE2e : public PortluxE2e {
 protected:
  testing::AssertionResult EndsWith(int code) {
    ExitStatus status;
    testing::AssertionResult ended = term_.WaitForExit(&status);
    if (!ended) return ended;
    if (!status.exited || status.code != code)
      return testing::AssertionFailure() << "ended " << testing::PrintToString(status) << "\n"
                                         << term_.Dump();
    return testing::AssertionSuccess();
  }

  // What the program printed is on the normal screen from the top row, the
  // cursor at the start of the row after its last one, and the terminal is
  // as it was and was never driven: not one escape sequence, so not taken
  // and given back either.
  void ExpectPrintedOnly(const std::string& firstRow, const std::string& lastRow) {
    EXPECT_FALSE(term_.WroteEscape()) << "the terminal was driven, not only printed to\n" << term_.Dump();
    EXPECT_TRUE(term_.ScreenText(1).starts_with(firstRow)) << term_.Dump();
    const auto [row, column] = term_.CursorAt();
    EXPECT_EQ(column, 1) << term_.Dump();
    ASSERT_GT(row, 1) << term_.Dump();
    EXPECT_TRUE(term_.ScreenText(row - 1).starts_with(lastRow)) << term_.Dump();
    ExpectTerminalRestored();
  }
};

struct PrintCase {
  std::vector<std::string> args;
  std::string firstRow, lastRow;  // both empty: this machine's ports
};
void PrintTo(const PrintCase& c, std::ostream* os) { *os << testing::PrintToString(c.args); }

class PrintsAndExits0 : public CommandLineE2e, public testing::WithParamInterface<PrintCase> {};

TEST_P(PrintsAndExits0, WithoutTakingTheTerminal) {
  const PrintCase& c = GetParam();
  RunOptions options;
  options.rows = 60;
  // Standard error goes nowhere: what shows came on standard output.
  ASSERT_TRUE(StartWith(c.args, options, "2>/dev/null"));
  ASSERT_TRUE(EndsWith(0));
  if (!c.firstRow.empty()) {
    ExpectPrintedOnly(c.firstRow, c.lastRow);
    return;
  }
  // This machine's ports, or the line that says there are none.
  const std::string first = term_.ScreenText(1);
  EXPECT_TRUE(first.starts_with("/dev/") || first.starts_with("No serial ports found."))
      << term_.Dump();
  EXPECT_FALSE(term_.WroteEscape()) << "the terminal was driven, not only printed to";
  ExpectTerminalRestored();
}

constexpr const char* kUsageFirst = "Usage: portlux [OPTION]... [LINE1 [LINE2]]";
constexpr const char* kUsageLast = "The manual page: man portlux";
INSTANTIATE_TEST_SUITE_P(
    CommandLineE2e, PrintsAndExits0,
    testing::Values(PrintCase{{"--help"}, kUsageFirst, kUsageLast},
                    PrintCase{{"-h", "--bogus"}, kUsageFirst, kUsageLast},
                    PrintCase{{"--version"}, "portlux 4.2", "portlux 4.2"},
                    PrintCase{{"/dev/ttyUSB0", "-V"}, "portlux 4.2", "portlux 4.2"},
                    PrintCase{{"--list"}, "", ""}));

struct BadCase {
  std::vector<std::string> args;
  std::string message;
};
void PrintTo(const BadCase& c, std::ostream* os) { *os << testing::PrintToString(c.args); }

class BadArgumentExits2 : public CommandLineE2e, public testing::WithParamInterface<BadCase> {};

TEST_P(BadArgumentExits2, WithItsMessageOnStandardError) {
  // Standard output goes nowhere: what shows came on standard error.
  ASSERT_TRUE(StartWith(GetParam().args, {}, ">/dev/null"));
  ASSERT_TRUE(EndsWith(2));
  // A message longer than the terminal's 80 columns goes on in the next row.
  const std::string& message = GetParam().message;
  ExpectPrintedOnly(message.substr(0, 80), message.size() > 80 ? message.substr(80) : message);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLineE2e, BadArgumentExits2,
    testing::Values(BadCase{{"--bogus"}, "portlux: \"--bogus\" is not an option. Try 'portlux --help'"},
                    BadCase{{"-yq"}, "portlux: \"-q\" in \"-yq\" is not an option. Try 'portlux --help'"},
                    BadCase{{"/dev/a", "/dev/b", "/dev/c"},
                            "portlux: \"/dev/c\" is a third line; there are two, COM1 and COM2. "
                            "Try 'portlux --help'"},
                    BadCase{{"--imap", "crlf"},
                            "portlux: \"crlf\" is not a map for --imap; it takes lfcrlf. Try 'portlux --help'"}));

// Output that cannot be written is no success.
TEST_F(CommandLineE2e, VersionIntoAFullDeviceExits1) {
  ASSERT_TRUE(StartWith({"--version"}, {}, ">/dev/full"));
  ASSERT_TRUE(EndsWith(1));
  const std::string message = "portlux: the output could not be written: No space left on device";
  ExpectPrintedOnly(message, message);
}

// The environment maps COM1 to nothing; the argument wins and COM1 is the
// test's pty.
TEST_F(CommandLineE2e, ALineArgumentIsCom1) {
  RunOptions options;
  options.com1 = "none";
  ASSERT_TRUE(StartWith({line_.SlavePath()}, options));
  ASSERT_TRUE(PassStartupDialog());
  ASSERT_TRUE(WaitForLineOpen());
  term_.Type("x");
  EXPECT_TRUE(WaitForLineBytes("x"));
  line_.Write("A");
  EXPECT_TRUE(WaitForCount(kInColumn, "    1"));
  term_.Type("\x1b");
  ASSERT_TRUE(EndsWith(0));
  ExpectTerminalRestored();
  ExpectLineReleased();
}

// -y or PORTLUX_START=direct: the main screen and the line open at the
// settings file's speed, or the start value's, without a key typed; the
// first key typed goes to the line, and Esc leaves the file as it was.
struct DirectCase {
  const char* what;
  std::vector<std::string> args;
  std::vector<std::string> env;
  const char* settings;  // PORTLUX.CFG; nullptr: none
  speed_t speed;
};
void PrintTo(const DirectCase& c, std::ostream* os) { *os << c.what; }

class DirectStartE2e : public CommandLineE2e, public testing::WithParamInterface<DirectCase> {};

TEST_P(DirectStartE2e, OpensTheLineWithNoDialog) {
  const DirectCase& c = GetParam();
  const std::string settingsFile = dir_ + "/PORTLUX.CFG";
  if (c.settings) std::ofstream(settingsFile, std::ios::binary) << c.settings;
  RunOptions options;
  options.env = c.env;
  ASSERT_TRUE(StartWith(c.args, options));
  ASSERT_TRUE(MainScreenDrawn());
  ASSERT_TRUE(WaitForLineOpen());
  EXPECT_TRUE(term_.WaitFor(
      [&] {
        const termios t = line_.Termios();
        return cfgetospeed(&t) == c.speed;
      },
      "COM1 at the settings' speed"));

  term_.Type("x");
  EXPECT_TRUE(WaitForLineBytes("x"));
  EXPECT_TRUE(WaitForCount(kOutColumn, "    1"));
  term_.Type("\x1b");
  ASSERT_TRUE(EndsWith(0));
  if (c.settings) {
    std::ifstream in(settingsFile, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.settings);
  } else {
    EXPECT_FALSE(std::filesystem::exists(settingsFile)) << "nothing changed, nothing written";
  }
  ExpectTerminalRestored();
  ExpectLineReleased();
}

constexpr const char* k9600 = "1\r\n9600\r\n8\r\nN\r\n1\r\n0\r\n";
constexpr const char* k2400 = "1\r\n2400\r\n8\r\nN\r\n1\r\n0\r\n";
INSTANTIATE_TEST_SUITE_P(
    CommandLineE2e, DirectStartE2e,
    testing::Values(DirectCase{"YesWithASettingsFile", {"-y"}, {}, k9600, B9600},
                    DirectCase{"LongYesWithoutASettingsFile", {"--yes"}, {}, nullptr, B1200},
                    DirectCase{"VariableWithASettingsFile", {}, {"PORTLUX_START=direct"}, k2400, B2400},
                    DirectCase{"VariableWithoutASettingsFile", {}, {"PORTLUX_START=direct"}, nullptr, B1200},
                    DirectCase{"YesOverTheVariablesDialog", {"-y"}, {"PORTLUX_START=dialog"}, k9600, B9600}),
    [](const testing::TestParamInfo<DirectCase>& param) { return std::string(param.param.what); });

// PORTLUX_START=dialog is the start as without the variable: the dialog
// asks.
TEST_F(CommandLineE2e, TheDialogStartAsksTheLineParameters) {
  RunOptions options;
  options.env = {"PORTLUX_START=dialog"};
  ASSERT_TRUE(StartWith({}, options));
  ASSERT_TRUE(term_.WaitForText(13, 14, " Communications port number (1 or 2): "));
  ASSERT_TRUE(PassStartupDialog());
  ASSERT_TRUE(WaitForLineOpen());
}

// --keys vt: Esc goes to the line and Alt-Q ends the program, which gives
// the terminal and the line back.
TEST_F(CommandLineE2e, KeysVtSendsEscAndAltQEnds) {
  ASSERT_TRUE(StartWith({"--keys", "vt"}));
  ASSERT_TRUE(PassStartupDialog());
  ASSERT_TRUE(WaitForLineOpen());
  term_.Type("\x1b");
  EXPECT_TRUE(WaitForLineBytes("\x1b"));
  EXPECT_TRUE(WaitForCount(kOutColumn, "    1"));
  term_.Type("\x1bq");
  ASSERT_TRUE(EndsWith(0));
  EXPECT_EQ(LineReceived(), "\x1b") << "Alt-Q is not sent";
  ExpectTerminalRestored();
  ExpectLineReleased();
}

}  // namespace
