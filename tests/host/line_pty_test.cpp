// The pty mapping: a pseudo-terminal for another program, its link, and a
// far side that comes and goes without making the loop spin.
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

#include "platform/host/line_factory.h"
#include "tests/host/line_test_support.h"

namespace {

using line_test::ReadFd;
using line_test::ReadLine;
using line_test::ScratchFolder;

std::string LinkTarget(const std::string& link) {
  char buffer[256];
  ssize_t n = readlink(link.c_str(), buffer, sizeof buffer);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : "";
}

// The slave path the status announces: "COM1 pty /dev/pts/N ...".
std::string AnnouncedPath(const LineBackend& line) {
  std::string s = line.Status();
  size_t at = s.find("/dev/pts/");
  return at == std::string::npos ? "" : s.substr(at, s.find(' ', at) - at);
}

int OpenFarSide(const std::string& path) {
  return open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
}

TEST(PtyLine, AFarSideReachesItThroughTheLink) {
  ScratchFolder folder;
  std::string link = folder / "com1";
  auto line = CreateLineBackend(0, ("pty:" + link).c_str());
  EXPECT_EQ(line->Problem(), "");
  std::string slave = AnnouncedPath(*line);
  ASSERT_FALSE(slave.empty()) << line->Status();
  EXPECT_EQ(line->Status(), "COM1 pty " + slave + " (" + link + ") closed");
  EXPECT_EQ(LinkTarget(link), slave);
  EXPECT_FALSE(line->TimedByHardware());

  line->Acquire();
  int far = OpenFarSide(link);
  ASSERT_GE(far, 0);
  termios t{};
  tcgetattr(far, &t);
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u) << "the far side finds a raw line";

  ASSERT_EQ(write(far, "abc\r", 4), 4);
  EXPECT_EQ(ReadLine(*line, 4), "abc\r");
  EXPECT_EQ(line->Write(reinterpret_cast<const uint8_t*>("xyz\n"), 4), 4u);
  EXPECT_EQ(ReadFd(far, 4), "xyz\n");
  close(far);

  line.reset();
  struct stat st {};
  EXPECT_NE(lstat(link.c_str(), &st), 0) << "the link outlived the line";
}

TEST(PtyLine, KeepsItsPathAndStaysQuietWhileNobodyIsThere) {
  auto line = CreateLineBackend(1, "pty");
  std::string slave = AnnouncedPath(*line);
  ASSERT_FALSE(slave.empty());
  line->Acquire();
  for (int round = 0; round < 2; ++round) {
    int far = OpenFarSide(slave);
    ASSERT_GE(far, 0);
    ASSERT_EQ(write(far, "hi", 2), 2);
    EXPECT_EQ(ReadLine(*line, 2), "hi");
    close(far);

    // Nobody has the slave open: no error, nothing to read, and a poll on
    // the line's fds does not return at once (it would make the loop spin).
    uint8_t buffer[8];
    EXPECT_EQ(line->Read(buffer, sizeof buffer), 0u);
    std::vector<pollfd> fds;
    line->AddPollFds(fds, true, false);
    ASSERT_EQ(fds.size(), 1u);
    EXPECT_EQ(poll(fds.data(), fds.size(), 30), 0);
    EXPECT_EQ(line->Problem(), "");
    line->Release();
    line->Acquire();
    EXPECT_EQ(AnnouncedPath(*line), slave);
  }
}

TEST(PtyLine, BytesSentWhileThePortIsClosedAreLost) {
  auto line = CreateLineBackend(0, "pty");
  int far = OpenFarSide(AnnouncedPath(*line));
  ASSERT_GE(far, 0);
  ASSERT_EQ(write(far, "old", 3), 3);
  usleep(10'000);
  line->Acquire();
  ASSERT_EQ(write(far, "new", 3), 3);
  EXPECT_EQ(ReadLine(*line, 3), "new");
  close(far);
}

TEST(PtyLine, TheCrashPathRemovesTheLink) {
  ScratchFolder folder;
  std::string link = folder / "com2";
  auto line = CreateLineBackend(1, ("pty:" + link).c_str());
  ASSERT_FALSE(LinkTarget(link).empty());
  line->EmergencyRelease();
  struct stat st {};
  EXPECT_NE(lstat(link.c_str(), &st), 0);
}

TEST(PtyLine, ReplacesAnOldLinkButNeverAFile) {
  ScratchFolder folder;
  std::string link = folder / "com1";
  ASSERT_EQ(symlink("/dev/pts/nonexistent", link.c_str()), 0);
  {
    auto line = CreateLineBackend(0, ("pty:" + link).c_str());
    EXPECT_EQ(line->Problem(), "");
    EXPECT_EQ(LinkTarget(link), AnnouncedPath(*line));
  }

  std::string file = folder / "notes";
  std::ofstream(file) << "keep me";
  auto line = CreateLineBackend(0, ("pty:" + file).c_str());
  std::string slave = AnnouncedPath(*line);
  EXPECT_EQ(line->Problem(),
            file + " exists and is not a symbolic link: not replaced by a link to " + slave);
  line.reset();
  std::ifstream in(file);
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "keep me");
}

}  // namespace
