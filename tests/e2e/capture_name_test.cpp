// The capture file end to end: the status row says "grab" and the file's
// name while grab mode is on, and nothing of it while off; --capture FILE
// (or PORTLUX_CAPTURE) puts the capture in FILE, a host path used as
// given, and without either it goes to PORTGRAB.TXT in the current folder.
// A file that cannot be opened gives the failure notice with its name, and
// the session goes on.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/e2e/portlux_fixture.h"

namespace {

constexpr int kStatusRow = 26;

struct NameCase {
  const char* name;
  std::vector<std::string> args;  // an "@" stands for the test's folder
  std::vector<std::string> env;
  std::string folder;             // made below the test's folder first
  std::string file;               // where the capture lands, below the test's folder
  std::string shown;              // the name on the status row, "@" as in args
};
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class CaptureNameE2e : public PortluxE2e, public testing::WithParamInterface<NameCase> {
 protected:
  std::string InFolder(std::string text) const {
    if (const size_t at = text.find('@'); at != std::string::npos) text.replace(at, 1, dir_);
    return text;
  }
  std::string Contents(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string StatusRow() { return term_.ScreenText(kStatusRow); }
  // The grab part of the status row: from "grab " to the next field, or to
  // the row's end where a long path is cut at the terminal's width.
  std::string GrabShown() {
    const std::string row = StatusRow();
    const size_t at = row.find("  |  grab ");
    if (at == std::string::npos) return "";
    const std::string grab = row.substr(at + 5);
    const size_t end = grab.find("  |");
    return end == std::string::npos ? grab.substr(0, grab.find_last_not_of(' ') + 1) : grab.substr(0, end);
  }
  testing::AssertionResult Connected() {
    return term_.WaitFor([&] { return StatusRow().find(" connected") != std::string::npos; },
                         "the line connected on the status row");
  }
};

TEST_P(CaptureNameE2e, GrabShownWithTheNameAndTheCaptureThere) {
  const NameCase& c = GetParam();
  if (!c.folder.empty()) {
    ASSERT_TRUE(std::filesystem::create_directories(dir_ + "/" + c.folder));
  }
  std::vector<std::string> args;
  for (const std::string& arg : c.args) args.push_back(InFolder(arg));
  RunOptions options;
  for (const std::string& variable : c.env) options.env.push_back(InFolder(variable));
  ASSERT_TRUE(StartWith(args, options));
  ASSERT_TRUE(PassStartupDialog());
  ASSERT_TRUE(WaitForLineOpen());
  ASSERT_TRUE(Connected());
  EXPECT_EQ(StatusRow().find("grab"), std::string::npos) << StatusRow();

  const std::string shown = "grab " + InFolder(c.shown);
  term_.Type("\x1bg");
  ASSERT_TRUE(term_.WaitForText(13, 32, " Capture on"));
  // A name too long for the row is cut at its end, never elsewhere.
  EXPECT_TRUE(term_.WaitFor(
      [&] {
        const std::string grab = GrabShown();
        return grab.size() > 5 && shown.starts_with(grab) && (grab == shown || StatusRow().size() >= 80);
      },
      shown.c_str()))
      << StatusRow();
  line_.Write("first\r\n");
  ASSERT_TRUE(WaitForCount(kInColumn, "    7"));

  term_.Type("\x1bg");
  ASSERT_TRUE(term_.WaitForText(13, 32, " Capture off"));
  EXPECT_TRUE(term_.WaitFor([&] { return GrabShown().empty(); }, "grab gone from the status row"))
      << StatusRow();
  EXPECT_EQ(Contents(dir_ + "/" + c.file), "first\r\n");
  if (c.file != "PORTGRAB.TXT") {
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/PORTGRAB.TXT"));
  }

  term_.Type("\x1b");
  ExitStatus status;
  ASSERT_TRUE(term_.WaitForExit(&status));
  EXPECT_TRUE(status.exited && status.code == 0) << testing::PrintToString(status);
}

INSTANTIATE_TEST_SUITE_P(
    CaptureName, CaptureNameE2e,
    testing::Values(
        NameCase{"WithoutTheOption", {}, {}, "", "PORTGRAB.TXT", "PORTGRAB.TXT"},
        // Spaces and a folder below the current one, in the path as typed.
        NameCase{"RelativeWithSpaces", {"--capture", "other folder/my capture.txt"}, {}, "other folder",
                 "other folder/my capture.txt", "other folder/my capture.txt"},
        NameCase{"AbsoluteInAnotherFolder", {"--capture=@/logs/grab.log"}, {}, "logs", "logs/grab.log",
                 "@/logs/grab.log"},
        NameCase{"Environment", {}, {"PORTLUX_CAPTURE=@/logs/env cap.txt"}, "logs", "logs/env cap.txt",
                 "@/logs/env cap.txt"},
        NameCase{"CommandLineOverEnvironment", {"--capture", "cmd.txt"}, {"PORTLUX_CAPTURE=env.txt"}, "",
                 "cmd.txt", "cmd.txt"}),
    [](const testing::TestParamInfo<NameCase>& param) { return std::string(param.param.name); });

// A capture in a folder that does not exist: Alt-G gives the failure
// notice naming the file as given, grab mode stays off, and the session
// goes on (keys reach the line, a second Alt-G tries again).
TEST_F(CaptureNameE2e, AFileThatCannotBeOpenedIsNamedInTheNotice) {
  ASSERT_TRUE(StartWith({"--capture", "missing/cap.txt"}));
  ASSERT_TRUE(PassStartupDialog());
  ASSERT_TRUE(WaitForLineOpen());
  const std::string notice = " missing/cap.txt could not be written: No such file or directory";
  for (int attempt = 0; attempt < 2; ++attempt) {
    term_.Type("\x1bg");
    ASSERT_TRUE(term_.WaitFor([&] { return term_.ScreenText(13).find(notice) != std::string::npos; },
                              notice.c_str()))
        << term_.Dump();
    ASSERT_TRUE(term_.WaitForText(13, 1, kStatusKeys)) << "the notice goes";
  }
  EXPECT_EQ(GrabShown(), "") << StatusRow();
  term_.Type("k");
  ASSERT_TRUE(WaitForLineBytes("k"));
  line_.Write("in");
  ASSERT_TRUE(WaitForCount(kInColumn, "    2"));
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/missing"));
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/PORTGRAB.TXT"));

  term_.Type("\x1b");
  ExitStatus status;
  ASSERT_TRUE(term_.WaitForExit(&status));
  EXPECT_TRUE(status.exited && status.code == 0) << testing::PrintToString(status);
}

}  // namespace
