// Load-and-execute on the headless host: the environment block and the
// COMSPEC that DOS always has, what the host is asked to run (the file
// found whatever the case of the path, the command line's words, the
// screen's text up to the cursor, the environment), written files on the
// disk before the child starts, and the DOS code of each host failure.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dos/program_exec.h"
#include "platform/dos/program_exec.h"
#include "platform/dos/text_file.h"
#include "platform/dos/text_file.h"
#include "platform/headless/headless_host.h"
#include "platform/pc/bios_video.h"
#include "platform/pc/video_memory.h"
#include "tests/support/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

// The block's bytes up to and with the empty text that ends it.
std::string Block() {
  const char* p = reinterpret_cast<const char*>(EnvironmentBlock());
  std::string bytes;
  // Each round copies one text with its terminating zero. "A=1\0\0" takes two rounds, 4 bytes and
  // then 1, and the round that finds length 0 ends the walk. An environment with no entries
  // therefore still yields one zero byte.
  for (;;) {
    const size_t n = std::strlen(p);
    bytes.append(p, n + 1);
    if (n == 0) return bytes;
    p += n + 1;
  }
}

// Builds a counted string: a length byte, then the characters with no terminator. The length must
// stay within 255, or the cast would wrap it and the count would disagree with the data.
std::vector<uint8_t> Counted(const std::string& s) {
  std::vector<uint8_t> t(1, static_cast<uint8_t>(s.size()));
  t.insert(t.end(), s.begin(), s.end());
  return t;
}

// Each test starts with a reset host and a scratch folder as the current directory, holding one
// small script. The host records what it is asked to run in its runs list, which the tests then
// inspect.
class ProgramExecTest : public ::testing::Test {
 protected:
  HeadlessHost* host = nullptr;

  void SetUp() override {
    host = &ResetHeadless();
    ASSERT_TRUE(folder_.Ok());
    folder_.Enter();
    // The mixed-case folder and lower-case file name matter: the capitalised path matches neither
    // letter for letter, so the lookup has to ignore case.
    fs::create_directory(folder_ / "Tools");
    program_ = folder_ / "Tools/run.sh";
    Put(program_, "#!/bin/sh\n");
    chmod(program_.c_str(), 0755);
  }

  // The program's path as DosShell has it: folded to capitals.
  std::string UpperPath() const {
    std::string s = program_;
    // Only ASCII letters are folded ('a' 97 becomes 'A' 65); other bytes of the path pass through
    // unchanged.
    for (char& c : s) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    return s;
  }
  uint16_t Exec(const std::string& path, const std::string& commandLine = "") {
    const std::vector<uint8_t> p = Counted(path), c = Counted(commandLine);
    return ExecProgram(p.data(), c.data());
  }

  ScratchFolder folder_;
  std::string program_;
};

TEST_F(ProgramExecTest, TheBlockHasEveryEntryAndACommandProcessor) {
  using namespace std::string_literals;
  struct Case {
    const char* what;
    std::vector<std::string> environment;
    std::string shell;
    std::string block;
  };
  // The s suffix keeps the zeros inside the literals, which a plain C string would cut at the
  // first one.
  const std::vector<Case> cases = {
      {"COMSPEC put first", {"A=1", "B=2"}, "/bin/bash", "COMSPEC=/bin/bash\0A=1\0B=2\0\0"s},
      {"COMSPEC kept", {"A=1", "COMSPEC=/x"}, "/bin/bash", "A=1\0COMSPEC=/x\0\0"s},
      {"comspec in small letters kept", {"comspec=/x"}, "/bin/bash", "comspec=/x\0\0"s},
      {"a longer name is another variable", {"COMSPECS=/x"}, "/bin/sh", "COMSPEC=/bin/sh\0COMSPECS=/x\0\0"s},
      {"no shell known", {"A=1"}, "", "A=1\0\0"s},
      {"nothing at all", {}, "", "\0"s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host->environment = c.environment;
    host->userShell = c.shell;
    EXPECT_EQ(Block(), c.block);
  }
}

TEST_F(ProgramExecTest, TheHostRunsTheFileTheCapitalisedPathNames) {
  host->environment = {"HOME=/h"};
  host->userShell = "/bin/sh";
  // Quotes do not group words here: blanks and tabs alone split the line, so 'echo hi' arrives as
  // two arguments, each keeping its own quote mark.
  EXPECT_EQ(Exec(UpperPath(), "  -c  'echo hi'\tx"), 0);
  ASSERT_EQ(host->runs.size(), 1u);
  const ChildProgram& child = host->runs[0];
  EXPECT_EQ(child.path, program_);
  EXPECT_EQ(child.arguments, (std::vector<std::string>{"-c", "'echo", "hi'", "x"}));
  EXPECT_EQ(child.environment, (std::vector<std::string>{"COMSPEC=/bin/sh", "HOME=/h"}));
}

TEST_F(ProgramExecTest, TheCommandLineIsCutTo126Characters) {
  // 130 is over the limit yet still fits the count byte, so the cut seen here is not a wrapped
  // length.
  const std::string word(130, 'w');
  EXPECT_EQ(Exec(program_, word), 0);
  ASSERT_EQ(host->runs.size(), 1u);
  EXPECT_EQ(host->runs[0].arguments, (std::vector<std::string>{std::string(126, 'w')}));
}

TEST_F(ProgramExecTest, TheTerminalIsGivenTheScreenUpToTheCursor) {
  auto put = [](int column, int row, const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i)
      VideoPokeByte(kColourSegment, static_cast<uint16_t>((row * 80 + column + static_cast<int>(i)) * 2),
                    static_cast<uint8_t>(text[i]));
  };
  put(0, 0, "first   ");
  put(10, 1, "\xC9\xCD x");  // a frame corner in code page 437
  put(0, 2, "ab cd");
  // Row comes first here, unlike in put. The cursor's own cell is excluded, so the last line ends
  // at "ab c"; blanks at the end of a row are dropped, while those before the frame corner stay.
  BiosSetCursorPosition(2, 4);  // on the 'd'
  EXPECT_EQ(Exec(program_), 0);
  ASSERT_EQ(host->runs.size(), 1u);
  EXPECT_EQ(host->runs[0].screenText, "first\r\n          \u2554\u2550 x\r\nab c");
}

TEST_F(ProgramExecTest, FilesBeingWrittenAreOnTheDiskWhileTheChildRuns) {
  TextFile file;
  FileOpenAppend(file, "LOG.TXT");
  FileWrite(file, reinterpret_cast<const uint8_t*>("abc"), 3);
  std::string seen;
  // The file is still open when this callback reads it, so the bytes must have been written out
  // before the child starts, not by FileClose below.
  host->whileChildRuns = [&] { seen = Get(folder_ / "LOG.TXT"); };
  EXPECT_EQ(Exec(program_), 0);
  FileClose(file);
  EXPECT_EQ(seen, "abc");
}

TEST_F(ProgramExecTest, AFailureToStartIsItsDosCode) {
  struct Case {
    int error;
    uint16_t code;
  };
  const std::vector<Case> cases = {
      {ENOENT, 2},  {ENOTDIR, 3}, {ELOOP, 3},   {EACCES, 5},  {EPERM, 5},   {ETXTBSY, 5},
      {ENOMEM, 8},  {EAGAIN, 8},  {E2BIG, 10},  {ENOEXEC, 11}, {ELIBBAD, 11}, {ENOSYS, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    // The host reports failure as an errno value, and several of these share one DOS code: EACCES,
    // EPERM and ETXTBSY all become 5, access denied.
    host->runResult = c.error;
    EXPECT_EQ(Exec(program_), c.code);
  }
}

TEST_F(ProgramExecTest, AnEmptyPathIsFileNotFound) {
  EXPECT_EQ(Exec(""), 2);
  // The empty path is turned down before the host is asked to run anything.
  EXPECT_TRUE(host->runs.empty());
}

}  // namespace
