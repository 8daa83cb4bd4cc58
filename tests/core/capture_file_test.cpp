// The capture file on disk: within about a second while the program idles,
// and in full when grab mode ends, at Esc and at a break. A capture file
// that cannot be opened or written ends grab mode with a notice, keeping
// what reached the disk, and the program goes on.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "command_keys_fixture.h"
#include "core/capture_file.h"
#include "core/program_state.h"
#include "platform/pc/keyboard.h"
#include "tests/platform/file_size_limit.h"
#include "tests/support/screen_cells.h"

namespace {

constexpr const char* kAltG = "\x1b" "g";

class CaptureFileTest : public CommandKeysTest {
 protected:
  void SetUp() override {
    CommandKeysTest::SetUp();
    ASSERT_TRUE(Command(kAltG, [] { return State.CaptureOn == 1; }));
  }
  // Runs the program until it ends; its exit code.
  int RunToExit() {
    try {
      RunUntil([] { return false; });
    } catch (const ProgramExit& e) {
      return e.code;
    }
    return -1;
  }
};

TEST_F(CaptureFileTest, CapturedBytesReachTheDiskWithinASecondWhileIdle) {
  std::vector<std::pair<uint64_t, std::string>> onDisk;  // at each sleep
  host->onSleep = [&] { onDisk.emplace_back(host->now, CaptureContents()); };
  Receive("data");
  const uint64_t received = host->now;
  host->TypeAt(received + 3000000, "k");  // the next thing to happen
  ASSERT_TRUE(RunUntil([] { return State.OutCount == 1; }));

  auto first = std::find_if(onDisk.begin(), onDisk.end(),
                            [](const auto& seen) { return seen.second == "data"; });
  ASSERT_NE(first, onDisk.end()) << "still buffered when the key came";
  EXPECT_LE(first->first - received, 1000000u);
  EXPECT_EQ(State.CaptureOn, 1) << "the file stays open";
}

TEST_F(CaptureFileTest, EscWritesEveryCapturedByte) {
  const std::string data(5000, 'e');  // more than one buffer's worth
  Receive(data);
  host->Type("\x1b");
  EXPECT_EQ(RunToExit(), 0);
  EXPECT_EQ(CaptureContents(), data);
}

TEST_F(CaptureFileTest, ABreakWritesEveryCapturedByte) {
  Receive("broken");
  NoteBreakFromSignal();
  EXPECT_EQ(RunToExit(), kBreakExitCode);
  EXPECT_EQ(CaptureContents(), "broken");
}

TEST_F(CaptureFileTest, GrabOffWritesEveryCapturedByte) {
  const std::string data(5000, 'g');
  Receive(data);
  ASSERT_TRUE(Command(kAltG, [] { return State.CaptureOn == 0; }));
  EXPECT_EQ(CaptureContents(), data);
}

// The failure notice as the user sees it: drawn whole on the status row in
// reverse video, through the two beeps and the switch notice's half
// second, and then gone with the screen as it was.
class CaptureFailureTest : public CommandKeysTest {
 protected:
  void TearDown() override {
    std::filesystem::permissions(".", std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
    CommandKeysTest::TearDown();
  }
  // From now on, looks for the notice that gives `reason`.
  void Watch(const std::string& reason) {
    notice_ = " PORTGRAB.TXT could not be written: " + reason;
    shownAt_ = goneAt_ = 0;
    shown_ = gone_ = false;
    beepsBefore_ = Beeps();
    screenBefore_ = kScreen.Bytes();
    host->onPresent = [this] { Look(); };
  }
  // The clock moves only while the program waits, so a notice closed
  // since the last drawing closed at the clock's time now.
  testing::AssertionResult NoticeShown() {
    Look();
    if (!shown_) return testing::AssertionFailure() << "never drawn: \"" << notice_ << "\"";
    if (!gone_) return testing::AssertionFailure() << "never closed";
    if (goneAt_ - shownAt_ != kTwoBeepsMicros + 500000)
      return testing::AssertionFailure() << "shown for " << goneAt_ - shownAt_ << " us";
    if (Beeps() - beepsBefore_ != 2) return testing::AssertionFailure() << Beeps() - beepsBefore_ << " beeps";
    return testing::AssertionSuccess();
  }
  // At a drawing (and at the end): when the notice came and went.
  void Look() {
    const size_t at = kScreen.Text(1, 13, 80).find(notice_);
    const bool showing =
        at != std::string::npos &&
        kScreen.RunHasAttr(static_cast<int>(at) + 1, 13, static_cast<int>(notice_.size()), kFieldAttr);
    if (showing && !shown_) {
      shown_ = true;
      shownAt_ = host->now;
    } else if (!showing && shown_ && !gone_) {
      gone_ = true;
      goneAt_ = host->now;
      screenAfter_ = kScreen.Bytes();
    }
  }
  // The screen under the notice came back as it was before it.
  bool ScreenBack() const { return screenAfter_ == screenBefore_; }
  int Beeps() const {
    return static_cast<int>(std::count_if(host->tones.begin(), host->tones.end(),
                                          [](const ToneEvent& t) { return t.hz == 880; }));
  }
  // Grab mode is off and the program goes on: bytes received are shown
  // and not captured, a typed key goes out.
  void ExpectGoesOnWithoutGrab() {
    EXPECT_EQ(State.CaptureOn, 0);
    const std::string onDisk = OnDisk();
    const int16_t in = State.InCount;
    Receive("go on");
    EXPECT_EQ(State.InCount, in + 5);
    const std::string sent = Sent();
    host->Type("k");
    EXPECT_TRUE(RunUntil([&] { return Sent() == sent + "k"; }));
    EXPECT_EQ(OnDisk(), onDisk);
  }
  // The capture file's bytes; none when there is no file by that name.
  std::string OnDisk() const {
    return std::filesystem::is_regular_file(kCaptureFileName) ? CaptureContents() : "";
  }
  // Types a key, runs until it is taken and no window is open.
  void Key(const char* keys) { ASSERT_TRUE(Command(keys, [] { return true; })); }

  static constexpr uint64_t kTwoBeepsMicros = 2 * 180000;

 private:
  std::string notice_;
  std::string screenBefore_, screenAfter_;
  uint64_t shownAt_ = 0, goneAt_ = 0;
  bool shown_ = false, gone_ = false;
  int beepsBefore_ = 0;
};

TEST_F(CaptureFailureTest, AFileThatCannotBeOpenedIsToldOfAndALaterAltGTriesAgain) {
  namespace fs = std::filesystem;
  struct Case {
    const char* what;
    std::function<void()> make, mend;
    const char* reason;
  };
  const Case cases[] = {
      {"a folder without a write bit", [] { fs::permissions(".", fs::perms(0555)); },
       [] { fs::permissions(".", fs::perms(0755)); }, "Permission denied"},
      {"a folder by that name", [] { fs::create_directory(kCaptureFileName); },
       [] { fs::remove(kCaptureFileName); }, "Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetMachine();
    Enter();
    c.make();
    Watch(c.reason);
    Key(kAltG);
    EXPECT_TRUE(NoticeShown());
    EXPECT_TRUE(ScreenBack());
    ExpectGoesOnWithoutGrab();
    EXPECT_FALSE(fs::is_regular_file(kCaptureFileName));

    c.mend();
    ASSERT_TRUE(Command(kAltG, [] { return State.CaptureOn == 1; }));
    Receive("again");
    ASSERT_TRUE(Command(kAltG, [] { return State.CaptureOn == 0; }));
    EXPECT_EQ(CaptureContents(), "again");
    fs::remove(kCaptureFileName);
  }
}

// More than a buffer's worth arrives on a disk with room for 1000 bytes:
// the flush of the full buffer fails in the receive path. Every byte is
// still shown; the 1000 that fit are on the disk.
TEST_F(CaptureFailureTest, ADiskThatFillsWhileReceivingEndsGrabModeKeepingWhatFit) {
  ASSERT_TRUE(Command(kAltG, [] { return State.CaptureOn == 1; }));
  std::string data;
  for (int i = 0; i < 5000; ++i) data += static_cast<char>('a' + i % 26);
  Watch("File too large");
  {
    FileSizeLimit limit(1000);
    Receive(data);
    EXPECT_EQ(State.InCount, 5000);
    EXPECT_TRUE(NoticeShown());
    EXPECT_EQ(CaptureContents(), data.substr(0, 1000));
    ExpectGoesOnWithoutGrab();
  }
  ASSERT_TRUE(Command(kAltG, [] { return State.CaptureOn == 1; })) << "room again";
  Receive("more");
  ASSERT_TRUE(Command(kAltG, [] { return State.CaptureOn == 0; }));
  EXPECT_EQ(CaptureContents(), data.substr(0, 1000) + "more");
}

// The flush while the program idles fails with nobody at the keyboard: the
// notice comes then, not with the next key.
TEST_F(CaptureFailureTest, AFailedIdleFlushIsToldOfWithoutWaitingForAKey) {
  ASSERT_TRUE(Command(kAltG, [] { return State.CaptureOn == 1; }));
  Watch("File too large");
  FileSizeLimit limit(3);
  Receive("data");
  const uint64_t received = host->now;
  host->TypeAt(received + 60000000, "k");
  ASSERT_TRUE(RunUntil([] { return State.CaptureOn == 0; }));
  EXPECT_LT(host->now - received, 60000000u) << "told of before the key";
  EXPECT_TRUE(RunUntil([] { return State.OutCount == 1; }));
  EXPECT_TRUE(NoticeShown());
  EXPECT_EQ(CaptureContents(), "dat");
}

// The last buffered bytes do not fit when grab mode is switched off, or at
// Esc: the same notice (at Esc before the program ends as usual).
TEST_F(CaptureFailureTest, AFailedCloseIsToldOfAtAltGAndAtEsc) {
  for (const char* key : {kAltG, "\x1b"}) {
    SCOPED_TRACE(key[1] == 'g' ? "Alt-G" : "Esc");
    ResetMachine();
    Enter();
    std::filesystem::remove(kCaptureFileName);
    ASSERT_TRUE(Command(kAltG, [] { return State.CaptureOn == 1; }));
    FileSizeLimit limit(3);
    Receive("data");
    Watch("File too large");
    int exitCode = -1;
    try {
      Key(key);
    } catch (const ProgramExit& e) {
      exitCode = e.code;
    }
    EXPECT_TRUE(NoticeShown());
    EXPECT_EQ(State.CaptureOn, 0);
    EXPECT_EQ(CaptureContents(), "dat");
    if (key[1] == 'g') {
      EXPECT_TRUE(ScreenBack());
      ExpectGoesOnWithoutGrab();
    } else {
      EXPECT_EQ(exitCode, 0) << "Esc ends the program as usual";
    }
  }
}

}  // namespace
