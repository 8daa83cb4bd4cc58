// The tty backend, on the slave side of a pseudo-terminal that the test
// holds: taking and giving back the device, the line format in termios,
// bytes both ways, and a device that is missing, comes and goes. The
// line's timers (retries, the quiet second, the settle time) run on a
// test clock.
#include <fcntl.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <gtest/gtest.h>

#include "platform/host/line_backends.h"
#include "platform/host/line_factory.h"
#include "platform/host/line_texts.h"
#include "platform/host/termios_speed.h"
#include "platform/host/tty_termios.h"
#include "tests/host/line_test_support.h"

namespace {

using line_test::ReadFd;
using line_test::ReadLine;
using line_test::ServeOnClock;
using line_test::ServeUntil;
using line_test::TestLineClock;

bool Connected(const LineBackend& line) {
  return line.Status().ends_with(" connected") || line.Status().find(" connected (") != std::string::npos;
}

class TtyLineTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(pty.path.empty());
    // Settings a user's tty might have had, to be found again at the end.
    termios t{};
    tcgetattr(pty.slave, &t);
    cfsetispeed(&t, B4800);
    cfsetospeed(&t, B4800);
    t.c_lflag |= ICANON | ECHO;
    tcsetattr(pty.slave, TCSANOW, &t);
  }
  std::unique_ptr<LineBackend> Line(const std::string& mapping) {
    return CreateLineBackend(0, mapping.c_str());
  }
  // A line on the test clock.
  std::unique_ptr<LineBackend> ClockedLine(const std::string& path, uint64_t retryMicros,
                                           uint64_t settleMicros) {
    return CreateTtyLine(ParseLineMapping(0, path.c_str()), retryMicros, settleMicros, clock);
  }
  Pty pty;
  TestLineClock clock;
};

TEST_F(TtyLineTest, TakesTheDeviceExclusivelyAndGivesItBackAsItWas) {
  termios before = pty.Termios();
  auto line = Line(pty.path);
  line->ApplySettings({9600, 8, 'N', 1});
  line->SetModemOutputs({true, false});
  line->Acquire();
  EXPECT_EQ(line->Problem(), "");
  EXPECT_EQ(line->Status(), "COM1 " + pty.path + " 9600 8N1 DTR connected");

  int exclusive = 0;
  ASSERT_EQ(ioctl(pty.slave, TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 1);
  EXPECT_NE(flock(pty.slave, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(errno, EWOULDBLOCK);

  line->Release();
  ASSERT_EQ(ioctl(pty.slave, TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 0);
  EXPECT_EQ(flock(pty.slave, LOCK_EX | LOCK_NB), 0);
  flock(pty.slave, LOCK_UN);
  termios after = pty.Termios();
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(std::memcmp(after.c_cc, before.c_cc, sizeof after.c_cc), 0);
  EXPECT_EQ(cfgetospeed(&after), B4800);
  EXPECT_EQ(line->Status(), "COM1 " + pty.path + " closed");
}

TEST_F(TtyLineTest, TheCrashPathPutsTheSettingsBack) {
  termios before = pty.Termios();
  auto line = Line(pty.path);
  line->Acquire();
  line->ApplySettings({57600, 8, 'N', 1});
  line->EmergencyRelease();
  termios after = pty.Termios();
  EXPECT_EQ(cfgetospeed(&after), B4800);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(flock(pty.slave, LOCK_EX | LOCK_NB), 0) << "the device is still held";
}

TEST_F(TtyLineTest, ADeviceInUseIsNotTakenAndIsTriedAgainLater) {
  int other = open(pty.path.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(other, 0);
  ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);

  auto line = ClockedLine(pty.path, 30'000, 20'000);
  line->Acquire();
  EXPECT_EQ(line->Problem(), pty.path + " is in use by another program");
  EXPECT_EQ(line->Status(), "COM1 " + pty.path + " not connected: in use by another program");
  int exclusive = 1;
  ioctl(pty.slave, TIOCGEXCL, &exclusive);
  EXPECT_EQ(exclusive, 0) << "exclusive mode laid on a device someone else holds";
  EXPECT_EQ(line->NextTimerMicros(), 30'000u);

  close(other);
  EXPECT_TRUE(ServeOnClock(*line, clock, [&] { return Connected(*line); }, 30'000));
  EXPECT_EQ(line->Problem(), "");
}

TEST_F(TtyLineTest, SettingsReachTheTermios) {
  struct Case {
    LineSettings settings;
    speed_t code;  // B0: a speed without a B-constant
    tcflag_t parityFlags;
    bool twoStops;
  };
  // The pty driver itself always runs 8 bits without parity (it clears
  // CSIZE and PARENB), so only the other bits can be seen through it; the
  // full format is checked on the termios that is built, below.
  const Case cases[] = {
      {{1200, 8, 'N', 1}, B1200, 0, false},
      {{9600, 7, 'E', 2}, B9600, 0, true},
      {{2400, 8, 'O', 1}, B2400, PARODD, false},
      {{19200, 7, 'M', 1}, B19200, PARODD | CMSPAR, false},
      {{300, 8, 'S', 2}, B300, CMSPAR, true},
      {{250000, 8, 'N', 1}, B0, 0, false},
      {{28800, 8, 'N', 1}, B0, 0, false},
  };
  auto line = Line(pty.path);
  line->Acquire();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings.baud);
    line->ApplySettings(c.settings);
    EXPECT_EQ(line->Problem(), "");
    termios t = pty.Termios();
    if (c.code != B0) {
      EXPECT_EQ(cfgetospeed(&t), c.code);
    }
    EXPECT_EQ(ReadTermiosSpeed(pty.master), c.settings.baud);
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(t.c_cflag & PARENB, 0u);
    EXPECT_EQ(t.c_cflag & (PARODD | CMSPAR), c.parityFlags);
    EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.twoStops);
    EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD | CRTSCTS), static_cast<tcflag_t>(CLOCAL | CREAD));
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ICRNL), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(t.c_cc[VMIN], 0);
    EXPECT_EQ(t.c_cc[VTIME], 0);
  }
}

TEST(TtyTermios, RawLineTermiosHoldsTheCharacterFormat) {
  struct Case {
    LineSettings settings;
    tcflag_t flags;
  };
  const Case cases[] = {
      {{1200, 5, 'N', 1}, CS5},
      {{1200, 6, 'O', 1}, CS6 | PARENB | PARODD},
      {{1200, 7, 'E', 2}, CS7 | PARENB | CSTOPB},
      {{1200, 8, 'M', 1}, CS8 | PARENB | PARODD | CMSPAR},
      {{1200, 8, 'S', 2}, CS8 | PARENB | CMSPAR | CSTOPB},
  };
  termios cooked{};
  cooked.c_cflag = CS8 | PARENB | CRTSCTS | HUPCL;
  cooked.c_iflag = ICRNL | IXON;
  cooked.c_lflag = ICANON | ECHO | ISIG;
  cooked.c_oflag = OPOST | ONLCR;
  for (const Case& c : cases) {
    termios t = RawLineTermios(cooked, c.settings);
    EXPECT_EQ(t.c_cflag & (CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS), c.flags)
        << FormatCharacterFormat(c.settings);
    EXPECT_EQ(t.c_cflag & HUPCL, static_cast<tcflag_t>(HUPCL)) << "a flag it has no business with";
  }
}

TEST_F(TtyLineTest, AFixedSpeedHoldsWhateverTheProgramSets) {
  auto line = Line(pty.path + ",115200");
  line->Acquire();
  line->ApplySettings({1200, 7, 'O', 2});
  termios t = pty.Termios();
  EXPECT_EQ(cfgetospeed(&t), B115200);
  EXPECT_EQ(t.c_cflag & (PARODD | CSTOPB), static_cast<tcflag_t>(PARODD | CSTOPB));
  EXPECT_EQ(line->Status(), "COM1 " + pty.path + ",115200 115200 7O2 connected");
}

TEST_F(TtyLineTest, BytesGoBothWaysAndOldInputIsDropped) {
  termios quiet = pty.Termios();
  quiet.c_lflag &= ~ECHO;  // else the slave echoes the stale bytes to the master
  tcsetattr(pty.slave, TCSANOW, &quiet);
  ASSERT_EQ(write(pty.master, "stale", 5), 5);
  auto line = Line(pty.path);
  line->Acquire();
  ASSERT_EQ(ReadLine(*line, 1, 50), "") << "bytes from before the port was open";

  ASSERT_EQ(write(pty.master, "hello", 5), 5);
  EXPECT_EQ(ReadLine(*line, 5), "hello");
  EXPECT_EQ(line->Write(reinterpret_cast<const uint8_t*>("world"), 5), 5u);
  EXPECT_EQ(ReadFd(pty.master, 5), "world");
  EXPECT_EQ(line->OutputQueued(), 0u);
}

TEST_F(TtyLineTest, APtySlaveHasNoModemLinesAndIsNotTimedByHardware) {
  auto line = Line(pty.path);
  EXPECT_FALSE(line->TimedByHardware());
  line->Acquire();
  line->SetModemOutputs({true, true});
  line->Service();
  line->SetModemOutputs({false, true});
  line->Service();
  EXPECT_EQ(line->ModemStatus(), ModemInputs{});
  EXPECT_EQ(line->Problem(), "");
  EXPECT_EQ(line->Status(), "COM1 " + pty.path + " 1200 8N1 RTS connected");
  EXPECT_FALSE(line->TimedByHardware());
}

TEST(TtyLineOpen, ADeviceThatCannotBeOpenedSaysWhy) {
  ScratchFolder folder;
  std::string plain = folder / "plain";
  ASSERT_EQ(close(open(plain.c_str(), O_CREAT | O_WRONLY, 0600)), 0);
  struct Case {
    std::string path;
    std::string problem;
  };
  const Case cases[] = {
      {folder / "missing", folder / "missing" + ": No such file or directory"},
      {plain, plain + ": not a terminal device"},
  };
  for (const Case& c : cases) {
    auto line = CreateLineBackend(1, c.path.c_str());
    line->Acquire();
    EXPECT_EQ(line->Problem(), c.problem);
    EXPECT_TRUE(line->Status().starts_with("COM2 " + c.path + " not connected: "));
    EXPECT_EQ(line->Read(nullptr, 0), 0u);
    uint8_t byte = 'x';
    EXPECT_EQ(line->Write(&byte, 1), 1u) << "nothing connected takes what is sent";
    EXPECT_EQ(line->ModemStatus(), ModemInputs{});
  }
}

// The device's folder is watched while it is missing; the line comes up
// with the current settings as soon as the device appears (a pty once it
// has settled), and goes down (and up again) with it.
TEST_F(TtyLineTest, AMissingDeviceComesUpWhenItAppearsAndAgainAfterItWentAway) {
  ScratchFolder folder;
  std::string port = folder / "ttyTEST";
  auto line = ClockedLine(port, kLineRetryMicros, 20'000);
  line->ApplySettings({1200, 8, 'N', 2});
  line->Acquire();
  EXPECT_EQ(line->Problem(), port + ": No such file or directory");
  EXPECT_EQ(line->NextTimerMicros(), UINT64_MAX) << "inotify serves: no timer";
  std::vector<pollfd> fds;
  line->AddPollFds(fds, true, false);
  EXPECT_EQ(fds.size(), 1u);

  // Seen at once, or once the pty (made just before) has settled.
  ASSERT_EQ(symlink(pty.path.c_str(), port.c_str()), 0);
  ASSERT_TRUE(ServeOnClock(*line, clock, [&] { return Connected(*line); }, 20'000));
  EXPECT_EQ(line->Problem(), "");
  termios t = pty.Termios();
  EXPECT_EQ(cfgetospeed(&t), B1200);
  EXPECT_NE(t.c_cflag & CSTOPB, 0u);

  pty.Close();  // unplugged
  ASSERT_TRUE(ServeUntil(*line, [&] { return !Connected(*line); }));
  EXPECT_EQ(line->Problem(), port + ": device went away");

  Pty next;
  std::string swap = port + ".new";
  ASSERT_EQ(symlink(next.path.c_str(), swap.c_str()), 0);
  ASSERT_EQ(rename(swap.c_str(), port.c_str()), 0);
  line->ApplySettings({9600, 8, 'N', 1});
  // The watch now looks at /dev/pts too, where other programs' ptys may
  // start its quiet second: the new pty is seen within that second and the
  // settle time.
  ASSERT_TRUE(ServeOnClock(*line, clock, [&] { return Connected(*line); }, 1'020'000));
  termios u{};
  tcgetattr(next.master, &u);
  EXPECT_EQ(cfgetospeed(&u), B9600);
  ASSERT_EQ(write(next.master, "back", 4), 4);
  EXPECT_EQ(ReadLine(*line, 4), "back");

  line->Release();
  fds.clear();
  line->AddPollFds(fds, true, true);
  EXPECT_TRUE(fds.empty()) << "a closed port watches nothing";
}

// The device went away and its link now leads nowhere: the try that the
// link's change brings finds no file, and the row still says that the
// device went away, not that a file is missing.
TEST_F(TtyLineTest, ADeviceThatWentAwayStillWentAwayWhenItsLinkLeadsNowhere) {
  ScratchFolder folder;
  std::string port = folder / "ttyTEST";
  ASSERT_EQ(symlink(pty.path.c_str(), port.c_str()), 0);
  auto line = ClockedLine(port, kLineRetryMicros, 20'000);
  line->Acquire();
  ASSERT_TRUE(Connected(*line)) << line->Status();
  pty.Close();
  ASSERT_TRUE(ServeUntil(*line, [&] { return !Connected(*line); }));
  EXPECT_EQ(line->Problem(), port + ": device went away");

  std::string swap = port + ".new";
  ASSERT_EQ(symlink((folder / "nothing").c_str(), swap.c_str()), 0);
  ASSERT_EQ(rename(swap.c_str(), port.c_str()), 0);
  // Longer than the quiet second that other programs' ptys coming and going
  // in /dev/pts may start: the link's event is taken in by then.
  ServeOnClock(*line, clock, [] { return false; }, 1'500'000);
  EXPECT_EQ(line->Problem(), port + ": device went away");
}

// A missing device in a folder where another program keeps making files (a
// link in /tmp): their events wake the program at most about once a
// second, and the device is still seen within the second it appears. Three
// seconds of the event loop on the test clock: a file every 10 ms of the
// first 2.5 s, the device's link at 1.5 s, each made at its moment.
TEST_F(TtyLineTest, AMissingDeviceInABusyFolderWakesTheLoopAtMostOnceASecond) {
  ScratchFolder folder;
  std::string port = folder / "ttyTEST";
  auto line = ClockedLine(port, kLineRetryMicros, 20'000);
  line->Acquire();
  ASSERT_EQ(line->Problem(), port + ": No such file or directory");

  const uint64_t start = clock.MonotonicMicros();
  const uint64_t end = start + 3'000'000, linkAt = start + 1'500'000, othersEnd = start + 2'500'000;
  uint64_t nextFile = start;
  int files = 0;
  bool linked = false;
  // The other program's files and the link, each at its moment, up to
  // `until`; true as soon as one makes an fd of the loop's readable.
  auto happenUntil = [&](uint64_t until, std::vector<pollfd>& fds) {
    for (;;) {
      const uint64_t at = std::min(nextFile < othersEnd ? nextFile : UINT64_MAX, linked ? UINT64_MAX : linkAt);
      if (at > until) return false;
      clock.Advance(at - clock.MonotonicMicros());
      if (!linked && at == linkAt) {
        EXPECT_EQ(symlink(pty.path.c_str(), port.c_str()), 0);
        linked = true;
      } else {
        const std::string name = folder / ("other" + std::to_string(files++));
        close(open(name.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600));
        nextFile += 10'000;
      }
      if (poll(fds.data(), fds.size(), 0) > 0) return true;
    }
  };
  // The event loop's part: it sleeps until an fd is readable or its timer
  // comes, then services the line.
  uint64_t connectedAt = UINT64_MAX;
  int wakeUps = 0;
  while (clock.MonotonicMicros() < end) {
    std::vector<pollfd> fds;
    line->AddPollFds(fds, true, false);
    const uint64_t timer = line->NextTimerMicros();
    const uint64_t wake = timer >= end - clock.MonotonicMicros() ? end : clock.MonotonicMicros() + timer;
    if (!happenUntil(wake, fds)) {
      clock.Advance(wake - clock.MonotonicMicros());
      if (wake == end) break;
    }
    ++wakeUps;
    line->Service();
    if (connectedAt == UINT64_MAX && Connected(*line)) connectedAt = clock.MonotonicMicros();
  }
  EXPECT_EQ(files, 250);
  EXPECT_LE(wakeUps, 5) << "wake-ups in 3 s for other files' events";
  ASSERT_NE(connectedAt, UINT64_MAX) << line->Status();
  EXPECT_LT(connectedAt - linkAt, 1'200'000u) << "the device came later than a second after it appeared";
}

// Devices that lead elsewhere whatever is behind them are never a line,
// also through a link; they are not opened (/dev/ptmx would make a pty at
// each try) and not tried again.
TEST(TtyLineOpen, TheProgramsTerminalTheConsoleAndThePtyMultiplexerAreNoLines) {
  ScratchFolder folder;
  std::string link = folder / "ttyV0";
  ASSERT_EQ(symlink("/dev/ptmx", link.c_str()), 0);
  struct Case {
    std::string path;
    std::string reason;
  };
  const Case cases[] = {
      {"/dev/tty", "the program's own terminal, not a line"},
      {"/dev/console", "the system console, not a line"},
      {"/dev/ptmx", "the pty multiplexer, not a line (pty makes a pseudo-terminal)"},
      {link, "the pty multiplexer, not a line (pty makes a pseudo-terminal)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    if (access(c.path.c_str(), F_OK) != 0) continue;  // no console in this container
    auto line = CreateLineBackend(0, c.path.c_str());
    line->Acquire();
    EXPECT_EQ(line->Problem(), c.path + ": " + c.reason);
    EXPECT_EQ(line->Status(), "COM1 " + c.path + " not connected: " + c.reason);
    EXPECT_EQ(line->NextTimerMicros(), UINT64_MAX) << "tried again by a timer";
  }
}

// A tty that is some session's controlling terminal (a shell's) is left
// alone: not set raw, not held; it is tried again, as the session may end.
TEST_F(TtyLineTest, AnotherSessionsTerminalIsNotTakenUntilTheSessionEnds) {
  termios before = pty.Termios();
  SessionOnTerminal shell(pty.path);
  ASSERT_TRUE(shell.Holds());
  auto line = ClockedLine(pty.path, 30'000, 20'000);
  line->Acquire();
  const std::string reason =
      "controlling terminal of session " + std::to_string(shell.Session()) + ", not taken";
  EXPECT_EQ(line->Problem(), pty.path + ": " + reason);
  EXPECT_EQ(line->Status(), "COM1 " + pty.path + " not connected: " + reason);
  EXPECT_EQ(pty.Termios().c_lflag, before.c_lflag) << "the shell's terminal was set raw";
  int exclusive = 1;
  ioctl(pty.slave, TIOCGEXCL, &exclusive);
  EXPECT_EQ(exclusive, 0);
  EXPECT_EQ(line->NextTimerMicros(), 30'000u);

  shell.End();
  EXPECT_TRUE(ServeOnClock(*line, clock, [&] { return Connected(*line); }, 30'000));
}

// The pty behind a link went away and its number, or the link, now leads to
// a new pty: a terminal tab's, whose shell takes it as its terminal a moment
// after it appeared. The line waits until the pty has settled, sees the
// session, and leaves the tab alone.
TEST_F(TtyLineTest, APtyThatReappearsIsGivenTimeToShowItsSession) {
  ScratchFolder folder;
  std::string port = folder / "ttyV0";
  ASSERT_EQ(symlink(pty.path.c_str(), port.c_str()), 0);
  // Longer than the quiet second that other programs' ptys in /dev/pts may
  // start before the line sees the link change: the tab is still young then.
  constexpr uint64_t kSettle = 2'000'000;
  auto line = ClockedLine(port, 30'000, kSettle);
  line->Acquire();
  ASSERT_TRUE(Connected(*line)) << "a pty that is there is taken at once: " << line->Status();
  pty.Close();
  ASSERT_TRUE(ServeUntil(*line, [&] { return !Connected(*line); }));

  Pty tab;
  termios before = tab.Termios();
  std::string swap = port + ".new";
  ASSERT_EQ(symlink(tab.path.c_str(), swap.c_str()), 0);
  ASSERT_EQ(rename(swap.c_str(), port.c_str()), 0);
  const std::string waiting = "COM1 " + port + " not connected: a new pseudo-terminal, waiting a moment";
  ASSERT_TRUE(ServeOnClock(*line, clock, [&] { return line->Status() == waiting; }, 1'000'000))
      << line->Status();
  EXPECT_LE(line->NextTimerMicros(), kSettle);

  // The settle time ends only when the clock is moved: the shell is there,
  // however long it took to start, before it can.
  SessionOnTerminal shell(tab.path);
  ASSERT_TRUE(shell.Holds());
  EXPECT_TRUE(ServeOnClock(
      *line, clock, [&] { return line->Problem().find("controlling terminal of session") != std::string::npos; },
      kSettle))
      << line->Status();
  EXPECT_EQ(tab.Termios().c_lflag, before.c_lflag) << "the new tab's terminal was set raw";
}

}  // namespace
