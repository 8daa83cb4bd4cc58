// The session log end to end: --log and PORTLUX_LOG name it, a SIGTERM
// leaves it whole, and a disk that fills turns it off with its name on the
// status row while the session goes on.
#include <sys/stat.h>

#include <csignal>
#include <fstream>
#include <regex>
#include <sstream>

#include "tests/e2e/portlux_fixture.h"

namespace {

constexpr int kStatusRow = 26;

class SessionLogE2e : public PortluxE2e {
 protected:
  std::string LogText() const {
    std::ifstream in(dir_ + "/session.log", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  const std::string log_ = dir_ + "/session.log";
};

// Bytes received and sent reach the log, named by --log FILE or by
// PORTLUX_LOG=FILE; SIGTERM ends the program at once after them, and the
// log holds them all.
class SigtermLogE2e : public SessionLogE2e, public testing::WithParamInterface<bool> {};

TEST_P(SigtermLogE2e, ALogOfBothWaysIsWholeAfterSigterm) {
  RunOptions options;
  std::vector<std::string> args;
  if (GetParam())
    args = {"--log", log_};
  else
    options.env.push_back("PORTLUX_LOG=" + log_);
  ASSERT_TRUE(StartWith(args, options));
  ASSERT_TRUE(PassStartupDialog());
  ASSERT_TRUE(WaitForLineOpen());
  line_.Write("Hi\r\n");
  ASSERT_TRUE(WaitForCount(kInColumn, "    4"));
  term_.Type("k");
  ASSERT_TRUE(WaitForLineBytes("k"));
  term_.Signal(SIGTERM);
  ExitStatus status;
  ASSERT_TRUE(term_.WaitForExit(&status));
  EXPECT_TRUE(status.exited && status.code == 130) << testing::PrintToString(status);
  const std::regex layout(
      "\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{6} < 48 69 0D 0A  Hi\\.\\.\n"
      "\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{6} > 6B  k\n");
  EXPECT_TRUE(std::regex_match(LogText(), layout)) << LogText();
  ExpectTerminalRestored();
  ExpectLineReleased();
}

INSTANTIATE_TEST_SUITE_P(Named, SigtermLogE2e, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& param) {
                           return param.param ? "ByOption" : "ByVariable";
                         });

// A file-size limit of 512 bytes for the program alone: the log's write
// fails, the status row names the log and says it is off, and the session
// goes on: bytes are still shown and keys still sent, and Esc ends it.
TEST_F(SessionLogE2e, AFullDiskTurnsTheLogOffAndTheSessionGoesOn) {
  const std::string script = dir_ + "/limited-portlux.sh";
  {
    std::ofstream out(script);
    out << "#!/bin/sh\nulimit -f 1\nexec " << ShellQuoted(PORTLUX_BINARY) << " --log " << ShellQuoted(log_)
        << "\n";
  }
  ASSERT_EQ(chmod(script.c_str(), 0755), 0);
  RunOptions options;
  options.program = script;
  ASSERT_TRUE(StartToMainScreen(options));
  ASSERT_TRUE(WaitForLineOpen());
  line_.Write(std::string(600, 'a'));
  ASSERT_TRUE(WaitForCount(kInColumn, "  600"));

  const std::string notice = "log " + log_ + " not written: File too large, log off";
  ASSERT_TRUE(term_.WaitFor([&] { return term_.ScreenText(kStatusRow).find(notice) != std::string::npos; },
                            "the log named on the status row"))
      << term_.Dump();
  EXPECT_EQ(LogText().size(), 512u);

  ASSERT_TRUE(GoesOnThenEscEnds("  605"));
  EXPECT_EQ(LogText().size(), 512u) << "the log was off: nothing more written";
  ExpectTerminalRestored();
  ExpectLineReleased();
}

}  // namespace
