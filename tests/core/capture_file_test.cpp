// The capture file on disk: within about a second while the program idles,
// and in full when grab mode ends, at Esc and at a break.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "command_keys_fixture.h"
#include "platform/keyboard.h"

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
  hooked->onSleep = [&] { onDisk.emplace_back(host->now, CaptureContents()); };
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

}  // namespace
