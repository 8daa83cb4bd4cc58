// The vt keys through the program on the headless host: the main screen
// sends a key as an xterm does, counted per byte, echoed and captured by the
// program's own rules; Esc goes to the line and Alt-Q ends the program; the
// commands stay, and the prompts still read the PC's keys.
#include <filesystem>
#include <string>

#include "command_keys_fixture.h"
#include "core/capture_file.h"
#include "serial/serial_driver.h"
#include "platform/pc/key_queue.h"
#include "platform/pc/key_reading.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/vt_keys.h"

using namespace std::string_literals;

namespace {

constexpr const char* kUp = "\x1b[A";

class VtKeysProgramTest : public CommandKeysTest {
 protected:
  void SetUp() override {
    CommandKeysTest::SetUp();
    SetVtKeys(true);
  }
};

// A sequence goes out as typed keys, its Esc included (with the vt keys a
// plain 1Bh is no exit): counted per byte, and shown and captured by the
// echo switch as every typed byte is.
TEST_F(VtKeysProgramTest, ASequenceIsSentAndCountedPerByte) {
  for (uint8_t echo : {0, 1}) {
    for (uint8_t grab : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "echo " << int(echo) << " grab " << int(grab));
      ResetMachine();
      Enter();
      SetVtKeys(true);
      std::filesystem::remove(kCaptureFileName);
      State.EchoOn = echo;
      State.CaptureOn = grab;
      if (grab) CaptureOpen();
      ASSERT_TRUE(Command(kUp, [] { return State.OutCount == 3; }));
      CaptureClose();

      EXPECT_EQ(Sent(), kUp);
      EXPECT_EQ(kScreen.Text(74, 13, 5), "    3");
      const std::string shown = echo ? kUp : "";
      EXPECT_EQ(kScreen.Text(3, 2, 3), shown + std::string(3 - shown.size(), ' '));
      EXPECT_TRUE(!echo || kScreen.RunHasAttr(3, 2, 3, kEchoAttr));
      EXPECT_EQ(kScreen.Text(3, 15, 9), echo ? "1B 5B 41 " : "         ");
      EXPECT_EQ(CaptureContents(), grab ? shown : "");
    }
  }
}

TEST_F(VtKeysProgramTest, EscGoesToTheLineAndAltQEndsTheProgram) {
  ASSERT_TRUE(Command("\x1b", [] { return State.OutCount == 1; }));
  EXPECT_EQ(Sent(), "\x1b");
  EXPECT_EQ(State.QuitRequested, 0);

  host->Type("\x1bq");
  try {
    RunUntil([] { return false; });
    FAIL() << "Alt-Q did not end the program";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.code, 0);
  }
  EXPECT_EQ(State.QuitRequested, 1);
  EXPECT_EQ(Sent(), "\x1b") << "Alt-Q is not sent";
  EXPECT_FALSE(RxRings[0].Open) << "the port is released";
}

// Alt-E is still the echo switch; in the file name prompt Esc still
// cancels; the macro editor stores Up as the PC's key and takes Backspace
// and Ctrl-End as it always did. Nothing reaches the line.
TEST_F(VtKeysProgramTest, CommandsStayAndPromptsReadThePcKeys) {
  ASSERT_TRUE(Command("\x1b" "e", [] { return State.EchoOn == 1; }));
  // The name prompt waits; Esc, typed after it opened, closes it.
  host->Type("\x1b" "t");
  host->TypeAt(host->now + 100000, "\x1b");
  ASSERT_TRUE(RunUntil([&] { return !host->InputLeft() && WindowCount == 0; }));

  const std::string macroKeys = "\x1bm" "m" "1\r" "\x1b[A" "x\x7f" "\x1b[1;5F" "r";
  ASSERT_TRUE(Command(macroKeys, [] { return State.Macros[1].length == 2; }));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(State.Macros[1].chars), 2), "\0\x48"s);
  EXPECT_EQ(Sent(), "");
  EXPECT_EQ(State.OutCount, 0);
}

// Every key the vt keys change is a key the program sends in the PC mode,
// never one of its commands: none is taken from the user.
TEST_F(CommandKeysTest, EveryKeyTheVtKeysChangeIsNoCommand) {
  for (int code = 0; code < 256; ++code) {
    const uint8_t key[2] = {kExtendedKey, static_cast<uint8_t>(code)};
    const VtForm form = VtFormOf(key, 2);
    if (form.length == 2 && form.bytes[0] == kExtendedKey && form.bytes[1] == code) continue;
    SCOPED_TRACE(testing::Message() << "code " << code);
    const size_t before = line->sent.size();
    QueueKeyBytes(key, 2);
    try {
      ASSERT_TRUE(RunUntil([&] { return line->sent.size() == before + 1; }, 100)) << "nothing sent";
    } catch (const HeadlessStall&) {
      FAIL() << "a command waits for a key";
    }
    EXPECT_EQ(line->sent.back(), code);
  }
}

}  // namespace
