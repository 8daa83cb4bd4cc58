// The session log: the line layout, runs cut at a gap over 10 ms and at 16
// bytes, both directions at once in the order of their first bytes, the
// writes at idle and at close, a file that cannot be written, and a flood
// of 1 MiB each way through COM1 with every byte logged.
#include "platform/pc/session_log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/headless/headless_host.h"
#include "platform/pc/interrupts.h"
#include "platform/pc/port_io.h"
#include "platform/pc/uart8250.h"
#include "tests/platform/file_size_limit.h"
#include "tests/support/scratch_folder.h"

namespace {

// 2026-12-25T14:20:01 UTC in microseconds since the epoch.
constexpr int64_t kChristmas = 1'798'208'401LL * 1'000'000;

class SessionLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.Ok());
    setenv("TZ", "UTC", 1);
    tzset();
    path_ = folder_ / "session.log";
  }
  void TearDown() override { SessionLogClose(); }

  std::string FileText() const {
    std::ifstream in(path_, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  void Bytes(char direction, const std::string& bytes, uint64_t at) {
    for (char c : bytes) SessionLogByte(direction, static_cast<uint8_t>(c), at);
  }

  ScratchFolder folder_;
  std::string path_;
};

TEST_F(SessionLogTest, LineLayout) {
  struct Case {
    int64_t wall;
    char direction;
    std::string bytes;
    const char* line;
  };
  const Case cases[] = {
      {kChristmas + 123'456, '<', "Hello\r\n", "2026-12-25T14:20:01.123456 < 48 65 6C 6C 6F 0D 0A  Hello..\n"},
      {kChristmas, '>', "a", "2026-12-25T14:20:01.000000 > 61  a\n"},
      // Control bytes, DEL and bytes above 7Fh are dots; the space is text.
      {kChristmas + 999'999, '>', std::string("\x00\x1f \x7f\x80\xff~", 7),
       "2026-12-25T14:20:01.999999 > 00 1F 20 7F 80 FF 7E  .. ...~\n"},
  };
  for (const Case& c : cases) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(c.bytes.data());
    EXPECT_EQ(SessionLogLine(c.wall, c.direction, bytes, c.bytes.size()), c.line);
  }
}

// The clock starts at 0 here: the wall offset alone gives the times.
TEST_F(SessionLogTest, RunsEndAtAGapOver10MsAndAt16Bytes) {
  SessionLogOpen(path_, kChristmas);
  Bytes('<', "0123456789ABCDEFG", 0);  // 17 bytes: 16, then 1
  Bytes('<', "h", 10'000);             // 10 ms after the G: the same run
  Bytes('<', "i", 20'001);             // 10.001 ms after the h: a new one
  SessionLogClose();
  EXPECT_EQ(FileText(),
            "2026-12-25T14:20:01.000000 < 30 31 32 33 34 35 36 37 38 39 41 42 43 44 45 46  0123456789ABCDEF\n"
            "2026-12-25T14:20:01.000000 < 47 68  Gh\n"
            "2026-12-25T14:20:01.020001 < 69  i\n");
}

TEST_F(SessionLogTest, BothDirectionsAtOnceKeepTheOrderOfTheirFirstBytes) {
  SessionLogOpen(path_, kChristmas);
  Bytes('>', "ab", 100);
  Bytes('<', "xy", 200);
  Bytes('>', "cd", 300);
  Bytes('<', "z", 50);  // a clock a poll old: taken as the last byte's time
  SessionLogClose();
  EXPECT_EQ(FileText(),
            "2026-12-25T14:20:01.000100 > 61 62 63 64  abcd\n"
            "2026-12-25T14:20:01.000200 < 78 79 7A  xyz\n");
}

TEST_F(SessionLogTest, WrittenWhenTheLineGoesQuietAndNotBefore) {
  SessionLogOpen(path_, kChristmas);
  EXPECT_EQ(SessionLogNextMicros(), UINT64_MAX);
  Bytes('<', "ok", 1'000);
  EXPECT_EQ(SessionLogNextMicros(), 11'001u);
  SessionLogService(11'000);
  EXPECT_EQ(FileText(), "");
  SessionLogService(11'001);
  EXPECT_EQ(FileText(), "2026-12-25T14:20:01.001000 < 6F 6B  ok\n");
  EXPECT_EQ(SessionLogNextMicros(), UINT64_MAX);
}

// A line that never goes quiet is written at the latest kLogFlushMicros
// after the first line that waits.
TEST_F(SessionLogTest, ABusyLineIsWrittenWithinTheFlushTime) {
  SessionLogOpen(path_, kChristmas);
  uint64_t now = 0;
  for (; now < kLogFlushMicros; now += 1'000) {
    SessionLogByte('<', 'u', now);
    SessionLogService(now);
  }
  EXPECT_EQ(FileText(), "");
  SessionLogByte('<', 'u', now);
  SessionLogService(now);
  EXPECT_FALSE(FileText().empty());
}

TEST_F(SessionLogTest, ALogThatCannotBeWrittenTurnsOffAndSaysWhy) {
  {
    FileSizeLimit limit(100);
    SessionLogOpen(path_, kChristmas);
    Bytes('<', std::string(64, 'x'), 0);
    SessionLogService(20'000);
    EXPECT_FALSE(sessionLogOn);
    Bytes('<', "more", 30'000);  // off: taken and dropped, nothing breaks
    SessionLogService(50'000);
  }
  EXPECT_EQ(SessionLogStatus(), "log " + path_ + " not written: File too large, log off");
  EXPECT_EQ(FileText().size(), 100u);

  const std::string missing = folder_ / "no/such/folder.log";
  SessionLogOpen(missing, kChristmas);
  EXPECT_FALSE(sessionLogOn);
  EXPECT_EQ(SessionLogStatus(), "log " + missing + " not opened: No such file or directory, log off");

  SessionLogOpen(path_, kChristmas);
  EXPECT_TRUE(sessionLogOn);
  EXPECT_EQ(SessionLogStatus(), "") << "a new log starts clean";
}

// One parsed line of the log.
struct LogLine {
  std::string time;
  char direction = 0;
  std::string bytes;
};

bool ParseLine(const std::string& line, LogLine& parsed) {
  std::istringstream in(line);
  std::string direction;
  in >> parsed.time >> direction;
  if (parsed.time.size() != 26 || direction.size() != 1) return false;
  parsed.direction = direction[0];
  parsed.bytes.clear();
  for (size_t at = 29; at + 2 <= line.size() && line[at - 1] == ' ' && line[at] != ' '; at += 3)
    parsed.bytes += static_cast<char>(std::stoi(line.substr(at, 2), nullptr, 16));
  std::string text;
  for (char c : parsed.bytes) text += c >= 0x20 && c < 0x7F ? c : '.';
  return !parsed.bytes.empty() && parsed.bytes.size() <= kLogRunBytes &&
         line.substr(28 + 3 * parsed.bytes.size()) == "  " + text;
}

// 1 MiB into COM1 and 1 MiB out of it at the same time, on an untimed
// line (line timing off): each pass sends a byte and receives one, with
// pauses now and then, and the log holds both streams whole, each in its
// order, with times that never go backwards.
TEST_F(SessionLogTest, AFloodBothWaysAtOnceIsLoggedWhole) {
  HeadlessHost& host = ResetHeadless();
  DisableInterrupts();
  UartSetLineTiming(false);
  constexpr uint16_t kCom1 = 0x3F8;
  PortOut(kCom1 + 3, 0x80);  // divisor 1: 115200 8N1
  PortOut(kCom1 + 0, 1);
  PortOut(kCom1 + 1, 0);
  PortOut(kCom1 + 3, 0x03);
  PortOut(kCom1 + 1, 0x01);  // received-data interrupt, OUT2, DTR, RTS
  PortOut(kCom1 + 4, 0x0B);
  SessionLogOpen(path_, kChristmas);

  constexpr size_t kMiB = 1 << 20;
  std::string in, out;
  for (size_t i = 0; i < kMiB; ++i) {
    in += static_cast<char>(i * 7 + i / 251);
    out += static_cast<char>(i * 13 + i / 241);
  }
  std::string received;
  host.lines[0].Give(in);
  for (size_t i = 0; i < kMiB; ++i) {
    host.now += (i % 5000 == 0) ? 15'000 : 3;  // a pause over the gap now and then
    PortOut(kCom1, static_cast<uint8_t>(out[i]));
    UartsService(host.now, true);
    ASSERT_TRUE(PortIn(kCom1 + 5) & 0x01) << "byte " << i;
    received += static_cast<char>(PortIn(kCom1));
  }
  SessionLogClose();
  ASSERT_EQ(received, in);
  ASSERT_EQ(std::string(host.lines[0].sent.begin(), host.lines[0].sent.end()), out);

  std::ifstream file(path_);
  std::string line, previous, logged[2];
  size_t lines = 0;
  while (std::getline(file, line)) {
    LogLine parsed;
    ASSERT_TRUE(ParseLine(line, parsed)) << "line " << lines << ": " << line;
    ASSERT_GE(parsed.time, previous) << "line " << lines;
    ASSERT_TRUE(parsed.direction == '<' || parsed.direction == '>') << line;
    logged[parsed.direction == '<' ? 0 : 1] += parsed.bytes;
    previous = parsed.time;
    ++lines;
  }
  EXPECT_TRUE(logged[0] == in) << "received: " << logged[0].size() << " bytes logged";
  EXPECT_TRUE(logged[1] == out) << "sent: " << logged[1].size() << " bytes logged";
  EXPECT_GE(lines, 2 * kMiB / kLogRunBytes);
}

}  // namespace
