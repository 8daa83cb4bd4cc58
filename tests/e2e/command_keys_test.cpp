// Command keys end to end: the line parameters changed while the program
// runs, and grab mode's capture file on disk, also on a disk that fills and
// as a FIFO that nobody reads.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include <csignal>
#include <fstream>
#include <iterator>

#include "tests/e2e/portlux_fixture.h"

namespace {

class CommandKeysE2e : public PortluxE2e {
 protected:
  std::string CaptureFile() const {
    std::ifstream in(dir_ + "/PORTGRAB.TXT", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Alt-G: the notice over the status line, then the status line back.
  testing::AssertionResult GrabOn() {
    term_.Type("\x1bg");
    testing::AssertionResult shown = term_.WaitForText(13, 32, " Capture on");
    if (!shown) return shown;
    return term_.WaitForText(13, 1, kStatusKeys);
  }
  // Bytes from the far end, raw, including ones that are controls or
  // not ASCII; five of them show in the In count.
  static constexpr const char* kRaw = "\x01\xC1\xFF\r\n";
  // The failure notice on the status line, and the status line back.
  testing::AssertionResult FailureNoticeShown(const std::string& why) {
    const std::string notice = " PORTGRAB.TXT could not be written: " + why;
    testing::AssertionResult shown = term_.WaitFor(
        [&] { return term_.ScreenText(13).find(notice) != std::string::npos; }, notice.c_str());
    if (!shown) return shown;
    return term_.WaitForText(13, 1, kStatusKeys);
  }
  testing::AssertionResult ReceiveRaw() {
    line_.Write(kRaw);
    return WaitForCount(kInColumn, "    5");
  }
};

TEST_F(CommandKeysE2e, AltPChangesTheBaudRateOfTheRunningLine) {
  ASSERT_TRUE(StartToMainScreen());
  ASSERT_TRUE(WaitForLineOpen());
  const termios before = line_.Termios();
  ASSERT_EQ(cfgetospeed(&before), B1200);

  term_.Type("\x1bp");
  ASSERT_TRUE(term_.WaitForText(11, 29, " Change Comm Parameters "));
  ASSERT_TRUE(term_.WaitForText(13, 14, " Communications port number (1 or 2): "));
  term_.Type("\r");
  ASSERT_TRUE(term_.WaitForText(14, 14, " Baud rate (75-19200): 1200"));
  term_.Type("9600\r");  // over the four digits of 1200
  ASSERT_TRUE(term_.WaitForText(15, 14, " Number of data bits (6, 7, 8): "));
  term_.Type("\r\r\r\r");
  ASSERT_TRUE(term_.WaitForText(13, 1, kStatusKeys));

  ASSERT_TRUE(term_.WaitFor(
      [&] {
        const termios t = line_.Termios();
        return cfgetospeed(&t) == B9600 && !(t.c_lflag & ICANON);
      },
      "COM1 open again at 9600 baud"));
  line_.Write("Hi");
  ASSERT_TRUE(WaitForCount(kInColumn, "    2"));
  EXPECT_TRUE(term_.WaitForText(2, 3, "Hi"));
  EXPECT_TRUE(term_.WaitForText(15, 3, "48 69 "));
}

// The capture file gets the raw bytes; it is on disk while the program
// idles, and whole after Esc.
TEST_F(CommandKeysE2e, GrabKeepsReceivedBytesRawInTheCaptureFile) {
  ASSERT_TRUE(StartToMainScreen());
  ASSERT_TRUE(WaitForLineOpen());
  ASSERT_TRUE(GrabOn());
  ASSERT_TRUE(ReceiveRaw());
  EXPECT_TRUE(term_.WaitFor([&] { return CaptureFile() == kRaw; }, "the bytes on disk while idle"))
      << Printable(CaptureFile());

  term_.Type("\x1b");
  ExitStatus status;
  ASSERT_TRUE(term_.WaitForExit(&status));
  EXPECT_TRUE(status.exited && status.code == 0) << testing::PrintToString(status);
  EXPECT_EQ(CaptureFile(), kRaw);
}

TEST_F(CommandKeysE2e, SigtermInGrabModeLeavesEveryCapturedByteOnDisk) {
  ASSERT_TRUE(StartToMainScreen());
  ASSERT_TRUE(WaitForLineOpen());
  ASSERT_TRUE(GrabOn());
  ASSERT_TRUE(ReceiveRaw());

  term_.Signal(SIGTERM);
  ExitStatus status;
  ASSERT_TRUE(term_.WaitForExit(&status));
  EXPECT_TRUE(status.exited && status.code == 130) << testing::PrintToString(status);
  EXPECT_EQ(CaptureFile(), kRaw);
  ExpectTerminalRestored();
  ExpectLineReleased();
}

// The disk fills while the program idles in grab mode (a file-size limit
// of 512 bytes for the program alone): the flush a second later fails, the
// notice says so over the status line, grab mode is off, and the program
// goes on as before with the 512 bytes that fit on the disk.
TEST_F(CommandKeysE2e, ADiskThatFillsDuringACaptureEndsGrabModeAndTheProgramGoesOn) {
  const std::string script = dir_ + "/limited-portlux.sh";
  {
    std::ofstream out(script);
    out << "#!/bin/sh\nulimit -f 1\nexec '" << PORTLUX_BINARY << "'\n";  // 512-byte blocks
  }
  ASSERT_EQ(chmod(script.c_str(), 0755), 0);
  RunOptions options;
  options.program = script;
  ASSERT_TRUE(StartToMainScreen(options));
  ASSERT_TRUE(WaitForLineOpen());
  ASSERT_TRUE(GrabOn());
  std::string data;
  for (int i = 0; i < 600; ++i) data += static_cast<char>('a' + i % 26);
  line_.Write(data);
  ASSERT_TRUE(WaitForCount(kInColumn, "  600"));

  const std::string notice = " PORTGRAB.TXT could not be written: File too large";
  size_t at = std::string::npos;
  ASSERT_TRUE(term_.WaitFor([&] { return (at = term_.ScreenText(13).find(notice)) != std::string::npos; },
                            "the failure notice"));
  const Cell first = term_.CellAt(13, static_cast<int>(at) + 1);
  EXPECT_EQ(first.fg.pc, kBlack);
  EXPECT_EQ(first.bg.pc, kLightGrey);
  ASSERT_TRUE(term_.WaitForText(13, 1, kStatusKeys)) << "the notice goes";
  EXPECT_EQ(CaptureFile(), data.substr(0, 512));

  ASSERT_TRUE(GoesOnThenEscEnds("  605"));
  EXPECT_EQ(CaptureFile(), data.substr(0, 512)) << "grab mode was off: nothing more captured";
  ExpectTerminalRestored();
  ExpectLineReleased();
}

struct FifoCapture {
  const char* what;
  bool reader;  // a reader that opens the FIFO and never reads
  int signal;   // how the program is ended then; 0: Esc
  int code;
};

void PrintTo(const FifoCapture& c, std::ostream* os) { *os << c.what; }

class FifoCaptureE2e : public CommandKeysE2e, public testing::WithParamInterface<FifoCapture> {};

// PORTGRAB.TXT as a FIFO never holds the program: with nobody reading it
// Alt-G is refused at once, and a reader that stops reading holds a write
// for a second at most; either way grab mode ends with the notice, the
// program goes on, and Esc or a break ends it within a second with the
// line released.
TEST_P(FifoCaptureE2e, NeverHoldsTheProgram) {
  const FifoCapture c = GetParam();
  const std::string fifo = dir_ + "/PORTGRAB.TXT";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
  int reader = -1;
  if (c.reader) {
    reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
  }
  ASSERT_TRUE(StartToMainScreen());
  ASSERT_TRUE(WaitForLineOpen());

  if (c.reader) {
    ASSERT_TRUE(GrabOn());
    // More than the pipe holds, so that a write stalls: written as the
    // line takes it, until the notice shows.
    const std::string flood(256 * 1024, 'f');
    const std::string notice = std::string(" PORTGRAB.TXT could not be written: ") + std::strerror(EAGAIN);
    size_t written = 0;
    ASSERT_TRUE(term_.WaitFor(
        [&] {
          if (written < flood.size()) written += line_.Write(std::string_view(flood).substr(written));
          return term_.ScreenText(13).find(notice) != std::string::npos;
        },
        notice.c_str()));
    ASSERT_TRUE(term_.WaitForText(13, 1, kStatusKeys));
  } else {
    term_.Type("\x1bg");
    ASSERT_TRUE(FailureNoticeShown(std::strerror(ENXIO)));
  }
  line_.Write("after");
  term_.Type("k");
  ASSERT_TRUE(WaitForLineBytes("k")) << "the program goes on";

  if (c.signal)
    term_.Signal(c.signal);
  else
    term_.Type("\x1b");
  ExitStatus status;
  ASSERT_TRUE(term_.WaitForExit(&status, std::chrono::milliseconds(1000)));
  EXPECT_TRUE(status.exited && status.code == c.code) << testing::PrintToString(status);
  ExpectTerminalRestored();
  ExpectLineReleased();
  if (reader >= 0) close(reader);
}

INSTANTIATE_TEST_SUITE_P(Readers, FifoCaptureE2e,
                         testing::Values(FifoCapture{"NobodyReadingEsc", false, 0, 0},
                                         FifoCapture{"NobodyReadingSigterm", false, SIGTERM, 130},
                                         FifoCapture{"AReaderThatStopsEsc", true, 0, 0},
                                         FifoCapture{"AReaderThatStopsSigterm", true, SIGTERM, 130}),
                         [](const testing::TestParamInfo<FifoCapture>& param) {
                           return std::string(param.param.what);
                         });

}  // namespace
