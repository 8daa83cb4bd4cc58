// The vt keys from the terminal's bytes to the program's reads, on the
// headless host: a key the program picks up (a keyboard test, then the read)
// comes as the bytes an xterm sends for it, with 1Bh handed as an extended
// key (00h 1Bh) so that the program sends it; a key the program waits for
// is the PC's key; without the vt keys both reads give the PC's keys.
#include <gtest/gtest.h>

#include <string>

#include "platform/headless/headless_host.h"
#include "platform/pc/key_reading.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/vt_keys.h"

using namespace std::string_literals;

namespace {

// Esc for the line: an extended key whose code the program sends.
const std::string E = "\x1b";  // Esc, a typed key with the vt keys

class VtKeysTest : public ::testing::Test {
 protected:
  void SetUp() override { host = &ResetHeadless(); }

  // Every key byte, each read after a keyboard test found it (the main
  // loop's way), up to the end of the typed input.
  static std::string PickUpAll() {
    std::string keys;
    try {
      for (;;)
        if (KeyAvailable()) keys += static_cast<char>(ReadKeyByte());
    } catch (const HeadlessStall&) {
    }
    return keys;
  }
  // Every key byte, each waited for (a prompt's way).
  static std::string WaitForAll() {
    std::string keys;
    try {
      for (;;) keys += static_cast<char>(ReadKeyByte());
    } catch (const HeadlessStall&) {
    }
    return keys;
  }
  std::string Typed(const std::string& terminalBytes, bool vt, bool pickedUp) {
    host = &ResetHeadless();
    SetVtKeys(vt);
    host->Type(terminalBytes);
    return pickedUp ? PickUpAll() : WaitForAll();
  }

  // Tests the keyboard until a key is found, as the main loop does.
  static void WaitForTestToFindAKey() {
    while (!KeyAvailable()) {
    }
  }

  HeadlessHost* host = nullptr;
};

struct KeyCase {
  const char* name;
  std::string typed;  // as the terminal sends it
  std::string vt;     // what the program picks up with the vt keys
  std::string pc;     // what it reads in the PC mode
};

const KeyCase kKeyCases[] = {
    {"Up", "\x1b[A", E + "[A", "\0\x48"s},
    {"Up, application mode", "\x1bOA", E + "[A", "\0\x48"s},
    {"Down", "\x1b[B", E + "[B", "\0\x50"s},
    {"Right", "\x1b[C", E + "[C", "\0\x4D"s},
    {"Left", "\x1b[D", E + "[D", "\0\x4B"s},
    {"Home", "\x1b[H", E + "[H", "\0\x47"s},
    {"Home, VT220", "\x1b[1~", E + "[H", "\0\x47"s},
    {"End", "\x1b[F", E + "[F", "\0\x4F"s},
    {"End, rxvt", "\x1b[8~", E + "[F", "\0\x4F"s},
    {"Ins", "\x1b[2~", E + "[2~", "\0\x52"s},
    {"Del", "\x1b[3~", E + "[3~", "\0\x53"s},
    {"PgUp", "\x1b[5~", E + "[5~", "\0\x49"s},
    {"PgDn", "\x1b[6~", E + "[6~", "\0\x51"s},
    {"F1", "\x1bOP", E + "OP", "\0\x3B"s},
    {"F1, linux console", "\x1b[[A", E + "OP", "\0\x3B"s},
    {"F4", "\x1bOS", E + "OS", "\0\x3E"s},
    {"F5", "\x1b[15~", E + "[15~", "\0\x3F"s},
    {"F6", "\x1b[17~", E + "[17~", "\0\x40"s},
    {"F10", "\x1b[21~", E + "[21~", "\0\x44"s},
    {"F11", "\x1b[23~", E + "[23~", "\0\x85"s},
    {"F12", "\x1b[24~", E + "[24~", "\0\x86"s},
    // Modifiers as xterm encodes them, as far as the PC key has them.
    {"Ctrl-Up", "\x1b[1;5A", E + "[1;5A", "\0\x8D"s},
    {"Ctrl-Up, rxvt", "\x1bOa", E + "[1;5A", "\0\x8D"s},
    {"Alt-Left", "\x1b[1;3D", E + "[1;3D", "\0\x9B"s},
    {"Ctrl-End", "\x1b[1;5F", E + "[1;5F", "\0\x75"s},
    {"Ctrl-Del", "\x1b[3;5~", E + "[3;5~", "\0\x93"s},
    {"Alt-PgDn", "\x1b[6;3~", E + "[6;3~", "\0\xA1"s},
    {"Shift-F1", "\x1b[1;2P", E + "[1;2P", "\0\x54"s},
    {"Ctrl-F5", "\x1b[15;5~", E + "[15;5~", "\0\x62"s},
    {"Alt-F12", "\x1b[24;3~", E + "[24;3~", "\0\x8C"s},
    {"Shift-Up: the PC has no code of its own", "\x1b[1;2A", E + "[A", "\0\x48"s},
    {"Shift-Tab", "\x1b[Z", E + "[Z", "\0\x0F"s},
    {"Alt-Tab", "\x1b\t", E + "\t", "\0\xA5"s},
    // Backspace as a Linux tty erases, Ctrl-Backspace the other one.
    {"Backspace", "\x7f", "\x7f", "\x08"},
    {"Ctrl-Backspace", "\x08", "\x08", "\x7f"},
    {"Alt-Backspace", "\x1b\x7f", E + "\x7f", "\0\x0E"s},
    {"Esc", "\x1b", E, "\x1b"},
    {"Alt-Esc", "\x1b\x1b", E + E, "\0\x01"s},
    {"Alt-Enter", "\x1b\r", E + "\r", "\0\x1C"s},
    // Alt keys that are no command: Esc and the key.
    {"Alt-b", "\x1b" "b", E + "b", "\0\x30"s},
    {"Alt-B: the PC's Alt keys have no case", "\x1b" "B", E + "b", "\0\x30"s},
    {"Alt-.", "\x1b.", E + ".", "\0\x34"s},
    {"Ctrl-@", "\0"s, "\0\0"s, "\0\x03"s},
    // Alt-Q is the program's Esc, its PC key; the commands stay as they are.
    {"Alt-Q", "\x1bq", "\0\x10"s, "\0\x10"s},
    {"Alt-H", "\x1bh", "\0\x23"s, "\0\x23"s},
    {"Alt-M", "\x1bm", "\0\x32"s, "\0\x32"s},
    {"Alt-1", "\x1b" "1", "\0\x78"s, "\0\x78"s},
    {"Alt-0", "\x1b" "0", "\0\x81"s, "\0\x81"s},
    // Character keys are themselves.
    {"text", "ab ~\r\t\x03", "ab ~\r\t\x03", "ab ~\r\t\x03"},
};

TEST_F(VtKeysTest, APickedUpKeyComesAsAnXtermSendsIt) {
  for (const KeyCase& c : kKeyCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Typed(c.typed, true, true), c.vt);
    EXPECT_FALSE(host->InputLeft());
  }
}

// The prompts' keys (a read with no test before it) are the PC's with the
// vt keys too, and without them a test before the read changes nothing.
TEST_F(VtKeysTest, AWaitedForKeyAndThePcModeGiveThePcKey) {
  for (const KeyCase& c : kKeyCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Typed(c.typed, true, false), c.pc) << "waited for, vt keys";
    EXPECT_EQ(Typed(c.typed, false, true), c.pc) << "picked up, PC mode";
    EXPECT_EQ(Typed(c.typed, false, false), c.pc) << "waited for, PC mode";
  }
}

// Each key is read whole in the form its first byte chose: the reads after
// it, tested or not, take the rest of that form before the next key.
TEST_F(VtKeysTest, AFormIsReadWholeBeforeTheNextKey) {
  SetVtKeys(true);
  host->Type("\x1b[A" "\x1b[B");
  WaitForTestToFindAKey();
  std::string keys(1, static_cast<char>(ReadKeyByte()));
  for (int i = 0; i < 2; ++i) keys += static_cast<char>(ReadKeyByte());
  EXPECT_EQ(keys, E + "[A");
  EXPECT_EQ(WaitForAll(), "\0\x50"s) << "the next key, waited for: the PC's Down";
}

// Ctrl-Break empties the queue: the rest of a form goes with it.
TEST_F(VtKeysTest, AFlushDropsTheRestOfAForm) {
  SetVtKeys(true);
  host->Type("\x1b[15~");
  WaitForTestToFindAKey();
  ASSERT_EQ(ReadKeyByte(), kKeyEsc);
  FlushKeys();
  EXPECT_FALSE(KeyReady());
  host->Type("x");
  EXPECT_EQ(PickUpAll(), "x");
}

// A reset gives the PC mode back, and the status row names the mode only
// when it is not the PC's.
TEST_F(VtKeysTest, TheModeIsNamedAndAResetEndsIt) {
  EXPECT_STREQ(KeyModeStatus(), "");
  SetVtKeys(true);
  EXPECT_STREQ(KeyModeStatus(), "vt keys, Alt-Q exits");
  host = &ResetHeadless();
  EXPECT_FALSE(VtKeysOn());
  EXPECT_STREQ(KeyModeStatus(), "");
}

// Every extended code has a form that fits its buffer, and a command's is
// its own PC key.
TEST(VtForms, EveryExtendedCodeHasAForm) {
  for (int code = 0; code < 256; ++code) {
    const uint8_t key[2] = {kExtendedKey, static_cast<uint8_t>(code)};
    const VtForm form = VtFormOf(key, 2);
    ASSERT_GE(form.length, 1) << code;
    ASSERT_LE(form.length, sizeof form.bytes) << code;
    if (IsCommandCode(static_cast<uint8_t>(code))) {
      EXPECT_TRUE(form.length == 2 && form.bytes[0] == kExtendedKey && form.bytes[1] == code) << code;
    }
  }
}

}  // namespace
