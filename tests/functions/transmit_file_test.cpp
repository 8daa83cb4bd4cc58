// File transmit on the headless PC: the name window and its refusals, the
// bytes that reach the line and when (the fake clock), the end mark, the
// capture and echo rules, received bytes shown between file bytes, keys
// typed while sending, and Esc.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/capture_file.h"
#include "core/program_state.h"
#include "core/status_counts.h"
#include "functions/transmit_file.h"
#include "platform/pc/key_reading.h"
#include "line_function_fixture.h"
#include "platform/pc/uart8250.h"
#include "tests/support/screen_cells.h"

namespace {

constexpr uint64_t kMs = 1000;  // fake-clock microseconds

class TransmitTest : public LineFunctionTest {
 protected:
  // Sends `name` as typed with Enter; true when TransmitFile returned.
  bool Transmit(const std::string& typedName) { return Run(TransmitFile, typedName + "\r"); }

  // The text of the In or Out field of the status line.
  static std::string CountField(int zeroBasedColumn) { return kScreen.Text(zeroBasedColumn + 1, 13, 5); }
};

TEST_F(TransmitTest, NameWindowAsksInItsFieldOverTheTrafficDisplay) {
  EXPECT_FALSE(Run(TransmitFile, "no tes*"));  // left waiting in the field
  EXPECT_EQ(kScreen.Text(1, 11, 1), "\xC9");
  EXPECT_EQ(kScreen.Text(80, 14, 1), "\xBC");
  EXPECT_EQ(kScreen.Text(34, 11, 15), " Transmit File ");
  EXPECT_EQ(kScreen.Text(2, 12, 33), " File to transmit (ESC to exit): ");
  EXPECT_EQ(kScreen.Attr(2, 12), kTextAttr);
  // Typed in small letters, shown in capitals in the 44-column field; a
  // space and a character that is no file name's are refused.
  EXPECT_EQ(kScreen.Text(35, 12, 44), "NOTES" + std::string(39, ' '));
  for (int column = 35; column <= 78; ++column) EXPECT_EQ(kScreen.Attr(column, 12), kFieldAttr) << column;
  EXPECT_NE(kScreen.Attr(79, 12), kFieldAttr);
}

TEST_F(TransmitTest, EscInTheNameFieldSendsNothingAndPutsTheScreenBack) {
  Put("notes.txt", "data");
  const std::string before = kScreen.Bytes();
  EXPECT_TRUE(Run(TransmitFile, "notes.txt\x1b"));
  EXPECT_EQ(Sent(), "");
  EXPECT_EQ(State.OutCount, 0);
  EXPECT_EQ(kScreen.Bytes(), before);
  ExpectAsciiAreaActive();
}

TEST_F(TransmitTest, AMissingFileBeepsShowsTheMessageAndAsksAgainWithAnEmptyField) {
  EXPECT_FALSE(Run(TransmitFile, "missing.txt\r"));
  EXPECT_TRUE(Beeped());
  EXPECT_EQ(kScreen.Text(2, 13, 20), " File doesn't exist!");
  EXPECT_EQ(kScreen.Text(2, 12, 33), " File to transmit (ESC to exit): ");
  EXPECT_EQ(kScreen.Text(35, 12, 44), std::string(44, ' '));
  EXPECT_EQ(Sent(), "");
}

TEST_F(TransmitTest, AfterAMissingNameAnExistingOneIsSent) {
  Put("notes.txt", "hi");
  EXPECT_TRUE(Run(TransmitFile, "nope\rnotes.txt\r"));
  EXPECT_EQ(Sent(), "hi");
  ExpectAsciiAreaActive(kAsciiColumn, kAsciiRow);
}

// A file the user may only read (firmware shipped read-only, say) is sent
// like any other, not reported missing.
TEST_F(TransmitTest, AReadOnlyFileIsSent) {
  Put("image.bin", "fw");
  std::filesystem::permissions(folder / "image.bin", std::filesystem::perms::owner_read);
  EXPECT_TRUE(Transmit("image.bin"));
  EXPECT_EQ(Sent(), "fw");
}

// The bytes that go out for each file, its name typed in small letters.
TEST_F(TransmitTest, SendsTheFileUpToItsEndMark) {
  struct Case {
    const char* what;
    std::string file;
    std::string sent;
  };
  const std::vector<Case> cases = {
      {"end mark inside", std::string("AB\x1A" "CD"), "AB"},
      {"end mark last", std::string("ABC\x1A"), "ABC"},
      {"end mark first is sent", std::string("\x1A" "AB"), std::string("\x1A" "AB")},
      {"end mark alone is sent", std::string("\x1A"), std::string("\x1A")},
      {"line ends as stored", std::string("a\r\nb\nc\r"), std::string("a\r\nb\nc\r")},
      {"every other byte", std::string("\x00\xFF\x1B\x7F", 4), std::string("\x00\xFF\x1B\x7F", 4)},
      {"empty file", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    line->sent.clear();
    State.OutCount = 0;
    ShowOutCount();
    Put("data.bin", c.file);
    EXPECT_TRUE(Transmit("data.bin"));
    EXPECT_EQ(Sent(), c.sent);
    EXPECT_EQ(State.OutCount, static_cast<int16_t>(c.sent.size()));
    EXPECT_EQ(CountField(kOutFieldColumn), std::string(4, ' ') + std::to_string(c.sent.size()));
  }
}

TEST_F(TransmitTest, LargeFileIsSentWhole) {
  std::string file;
  for (int i = 0; i < 20000; ++i) file += static_cast<char>('a' + i % 26);
  Put("big.txt", file);
  EXPECT_TRUE(Transmit("big.txt"));
  EXPECT_EQ(Sent(), file);
  EXPECT_EQ(State.OutCount, 20000);
}

// With the macro delay on, CharDelayMs follows every byte, the last one
// too; with it off the delay setting is ignored.
TEST_F(TransmitTest, TheMacroDelayPacesEachByte) {
  struct Case {
    uint8_t delayOn;
    uint64_t pause;  // after each byte
  };
  for (const Case& c : {Case{1, 100 * kMs}, Case{0, 0}}) {
    SCOPED_TRACE(c.delayOn);
    line->sent.clear();
    line->sentAt.clear();
    Put("abc.txt", "ABC");
    State.CharDelayMs = 100;
    State.MacroDelayOn = c.delayOn;
    const uint64_t start = host->now;
    EXPECT_TRUE(Transmit("abc.txt"));
    ASSERT_EQ(Sent(), "ABC");
    EXPECT_EQ(line->sentAt, (std::vector<uint64_t>{start, start + c.pause, start + 2 * c.pause}));
    EXPECT_EQ(host->now, start + 3 * c.pause);
  }
}

// Bytes given by the far end once the first file byte has gone, at the
// programmed rate (line timing on): they are all in the ring when the delay
// after that byte ends, and all shown before the next file byte.
class TransmitWithTrafficTest : public TransmitTest {
 protected:
  void SendWithReplies(const std::string& file, const std::string& replies) {
    UartSetLineTiming(true);
    State.CharDelayMs = 100;
    State.MacroDelayOn = 1;
    Put("out.txt", file);
    bool given = false;
    host->onSleep = [&] {
      if (!given && !line->sent.empty()) {
        line->Give(replies);
        given = true;
      }
    };
    EXPECT_TRUE(Transmit("out.txt"));
    host->onSleep = nullptr;
  }
};

// In grab mode with echo on the file's bytes are captured among the
// received ones in the order handled; with echo off they never are.
TEST_F(TransmitWithTrafficTest, GrabCapturesFileBytesOnlyWithEcho) {
  struct Case {
    uint8_t echo;
    std::string captured;
  };
  for (const Case& c : {Case{1, "AxyzB"}, Case{0, "xyz"}}) {
    SCOPED_TRACE(c.echo);
    std::filesystem::remove(kCaptureFileName);
    line->sent.clear();
    State.EchoOn = c.echo;
    State.CaptureOn = 1;
    CaptureOpen();
    SendWithReplies("AB", "xyz");
    CaptureClose();
    EXPECT_EQ(Get(kCaptureFileName), c.captured);
    EXPECT_EQ(Sent(), "AB");
  }
}

TEST_F(TransmitWithTrafficTest, ReceivedBytesAreShownBeforeTheNextFileByte) {
  State.EchoOn = 1;
  SendWithReplies("AB", "xyz");
  // After "rx!" of the set-up: A echoed, the three received bytes, B.
  const int column = kAsciiWindow.left + kAsciiColumn - 1, row = kAsciiWindow.top + kAsciiRow - 1;
  EXPECT_EQ(kScreen.Text(column, row, 5), "AxyzB");
  const uint8_t attrs[] = {kEchoAttr, kTextAttr, kTextAttr, kTextAttr, kEchoAttr};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(kScreen.Attr(column + i, row), attrs[i]) << i;
  EXPECT_EQ(kScreen.Text(kHexWindow.left, kHexWindow.top, 15), "41 78 79 7A 42 ");
  EXPECT_EQ(State.InCount, 3);
  EXPECT_EQ(CountField(kInFieldColumn), "    3");
  EXPECT_EQ(State.OutCount, 2);
}

TEST_F(TransmitTest, KeysOtherThanEscAreDropped) {
  Put("abcd.txt", "ABCD");
  State.CharDelayMs = 100;
  State.MacroDelayOn = 1;
  // While the bytes go out: a letter, Enter, Alt-A and Alt-] (00h 1Bh,
  // whose code is Esc's).
  host->Type("abcd.txt\r");
  host->TypeAt(150 * kMs, "q");
  host->TypeAt(160 * kMs, "\r");
  host->TypeAt(170 * kMs, "\x1b" "a");
  host->TypeAt(250 * kMs, "\x1b]");
  EXPECT_TRUE(Run(TransmitFile));
  EXPECT_EQ(Sent(), "ABCD");
  EXPECT_EQ(State.OutCount, 4);
  EXPECT_FALSE(host->InputLeft());
  std::string kept;
  while (ConsoleKeyPressed()) kept += static_cast<char>(ConsoleReadKey());
  EXPECT_EQ(kept, "") << "keys kept for the main loop";
}

TEST_F(TransmitTest, EscWhileSendingStopsBeforeTheNextByte) {
  struct Case {
    const char* what;
    std::string keys;  // typed during the pause after C
  };
  const std::vector<Case> cases = {{"Esc alone", "\x1b"}, {"Esc behind other keys", "qw\x1b"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    line->sent.clear();
    State.OutCount = 0;
    Put("abcdef.txt", "ABCDEF");
    State.CharDelayMs = 100;
    State.MacroDelayOn = 1;
    host->Type("abcdef.txt\r");
    host->TypeAt(host->now + 250 * kMs, c.keys);
    EXPECT_TRUE(Run(TransmitFile));
    EXPECT_EQ(Sent(), "ABC");
    EXPECT_EQ(State.OutCount, 3);
    EXPECT_EQ(CountField(kOutFieldColumn), "    3");
    ExpectAsciiAreaActive(kAsciiColumn, kAsciiRow);
  }
}

// With the vt keys Esc is a key for the line, dropped here like the others,
// and Alt-Q stops the sending as Esc does in the PC mode.
TEST_F(TransmitTest, WithTheVtKeysAltQStopsIt) {
  SetVtKeys(true);
  Put("abcdef.txt", "ABCDEF");
  State.CharDelayMs = 100;
  State.MacroDelayOn = 1;
  host->Type("abcdef.txt\r");
  host->TypeAt(host->now + 150 * kMs, "\x1b");
  host->TypeAt(host->now + 350 * kMs, "\x1bq");
  EXPECT_TRUE(Run(TransmitFile));
  EXPECT_EQ(Sent(), "ABCD");
  EXPECT_EQ(State.OutCount, 4);
  EXPECT_FALSE(host->InputLeft());
}

}  // namespace
