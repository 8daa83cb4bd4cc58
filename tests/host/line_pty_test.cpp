// The pty mapping: a pseudo-terminal for another program, its link, and a
// far side that comes and goes without making the loop spin.
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>

#include <gtest/gtest.h>

#include "platform/host/line_factory.h"
#include "tests/host/line_test_support.h"

namespace {

using line_test::ReadFd;
using line_test::ReadLine;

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

// A far program that opens the link and reads without setting the line up
// (cat LINK) waits for the first byte, as on a raw serial tty; with reads
// that return at once it saw an end of file before anything was sent.
TEST(PtyLine, AFarSideThatOnlyReadsWaitsForTheFirstByte) {
  auto line = CreateLineBackend(0, "pty");
  line->Acquire();
  int far = open(AnnouncedPath(*line).c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(far, 0);
  auto reader = std::async(std::launch::async, [far] {
    char byte = 0;
    return read(far, &byte, 1) == 1 ? std::string(1, byte) : std::string("end of file");
  });
  usleep(50'000);  // the reader is in its read before anything is sent
  EXPECT_EQ(line->Write(reinterpret_cast<const uint8_t*>("x"), 1), 1u);
  const bool answered = reader.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  if (!answered) line->Write(reinterpret_cast<const uint8_t*>("y"), 1);  // lets the reader end
  EXPECT_TRUE(answered);
  EXPECT_EQ(reader.get(), "x");
  close(far);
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

TEST(PtyLine, ReplacesADanglingLinkOnly) {
  ScratchFolder folder;
  std::string link = folder / "com1";
  ASSERT_EQ(symlink("/dev/pts/nonexistent", link.c_str()), 0);
  auto line = CreateLineBackend(0, ("pty:" + link).c_str());
  EXPECT_EQ(line->Problem(), "");
  EXPECT_EQ(LinkTarget(link), AnnouncedPath(*line));
}

// Where the link cannot be made, the status row says so, not only the
// report at the end; what is in its place is left as it was.
TEST(PtyLine, ALinkThatCannotBeMadeShowsOnTheStatusRow) {
  ScratchFolder folder;
  std::string file = folder / "notes";
  std::ofstream(file) << "keep me";
  std::string used = folder / "used";
  ASSERT_EQ(symlink("/dev/null", used.c_str()), 0);
  std::string nowhere = folder / "missing/com1";
  struct Case {
    std::string link;
    std::string row;      // after the link in parentheses
    std::string problem;  // SLAVE stands for the new pty's path
  };
  const Case cases[] = {
      {file, "not a symbolic link",
       file + " exists and is not a symbolic link: not replaced by a link to SLAVE"},
      {used, "taken", used + " is taken: it leads to /dev/null; not replaced by a link to SLAVE"},
      {nowhere, "No such file or directory",
       "cannot make the link " + nowhere + ": No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    auto line = CreateLineBackend(0, ("pty:" + c.link).c_str());
    std::string slave = AnnouncedPath(*line);
    ASSERT_FALSE(slave.empty()) << line->Status();
    EXPECT_EQ(line->Status(), "COM1 pty " + slave + " (link " + c.link + ": " + c.row + ") closed");
    std::string problem = c.problem;
    if (size_t at = problem.find("SLAVE"); at != std::string::npos) problem.replace(at, 5, slave);
    EXPECT_EQ(line->Problem(), problem);
  }
  std::ifstream in(file);
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "keep me");
  EXPECT_EQ(LinkTarget(used), "/dev/null");
}

// Two programs with the same pty:LINK (here two lines, each knowing only
// its own): the second leaves the first's link alone, also when it ends.
TEST(PtyLine, ASecondLineOnTheSameLinkLeavesItToTheFirst) {
  ScratchFolder folder;
  std::string link = folder / "com1";
  auto first = CreateLineBackend(0, ("pty:" + link).c_str());
  std::string firstSlave = AnnouncedPath(*first);
  ASSERT_EQ(LinkTarget(link), firstSlave);

  auto second = CreateLineBackend(1, ("pty:" + link).c_str());
  std::string secondSlave = AnnouncedPath(*second);
  EXPECT_EQ(second->Problem(), link + " is taken: it leads to " + firstSlave +
                                   "; not replaced by a link to " + secondSlave);
  EXPECT_EQ(second->Status(), "COM2 pty " + secondSlave + " (link " + link + ": taken) closed");
  EXPECT_EQ(LinkTarget(link), firstSlave);
  second->EmergencyRelease();
  second.reset();
  EXPECT_EQ(LinkTarget(link), firstSlave) << "the second removed the first's link";
  EXPECT_EQ(first->Status(), "COM1 pty " + firstSlave + " (" + link + ") closed");
}

}  // namespace
