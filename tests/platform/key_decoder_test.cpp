// The keyboard decoder: terminal bytes with their arrival times in, PC key
// bytes out. Every case runs twice, once as written and once with each
// input chunk fed a byte at a time (at the same instant), since a terminal
// may deliver a sequence in any number of reads.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/pc/key_decoder.h"

using namespace std::string_literals;

namespace {

constexpr uint64_t T = kEscTimeoutMicros;

// Feed `input` at `at` (or, when tick, call KeyDecoderTick at `at`) and
// expect these PC bytes from that call.
struct Step {
  uint64_t at;
  bool tick;
  std::string input;
  std::vector<uint8_t> expect;
};

struct Case {
  std::string name;
  std::vector<Step> steps;
};

// A key fed at once, decoded at once.
Case Keys(std::string name, std::string input, std::vector<uint8_t> expect) {
  return {name, {{0, false, std::move(input), std::move(expect)}}};
}
Step Feed(uint64_t at, std::string input, std::vector<uint8_t> expect) {
  return {at, false, std::move(input), std::move(expect)};
}
Step Tick(uint64_t at, std::vector<uint8_t> expect) { return {at, true, "", std::move(expect)}; }

std::string Hex(const std::vector<uint8_t>& bytes) {
  std::string s;
  char buf[4];
  for (uint8_t b : bytes) {
    std::snprintf(buf, sizeof buf, "%02X ", b);
    s += buf;
  }
  return s.empty() ? "(none)" : s;
}

// Every letter and digit with Alt, in each form a terminal may send it: an
// ESC prefix, CSI u (CSI code;3u) and xterm's modifyOtherKeys
// (CSI 27;3;code~), upper-case letters too. The expected codes are the PC
// keyboard's scan codes, counted along its rows.
std::vector<Case> AltLetterAndDigitCases() {
  struct Row {
    const char* keys;
    uint8_t firstScan;
  };
  const Row rows[] = {{"qwertyuiop", 0x10}, {"asdfghjkl", 0x1E}, {"zxcvbnm", 0x2C}, {"1234567890", 0x78}};
  std::vector<Case> cases;
  for (const Row& row : rows) {
    for (size_t i = 0; row.keys[i]; ++i) {
      const std::vector<uint8_t> alt = {0, static_cast<uint8_t>(row.firstScan + i)};
      std::string forms(1, row.keys[i]);
      if (std::isalpha(static_cast<unsigned char>(forms[0])))
        forms += static_cast<char>(std::toupper(static_cast<unsigned char>(forms[0])));
      for (char key : forms) {
        const std::string code = std::to_string(static_cast<int>(key));
        const std::string name = std::string("Alt-") + key;
        // ESC O begins SS3 as well: Alt-Shift-O is known only at the timeout.
        if (key == 'O')
          cases.push_back({name + ", ESC prefix", {Feed(0, "\eO", {}), Tick(T, alt)}});
        else
          cases.push_back(Keys(name + ", ESC prefix", std::string("\e") + key, alt));
        cases.push_back(Keys(name + ", CSI u", "\e[" + code + ";3u", alt));
        cases.push_back(Keys(name + ", modifyOtherKeys", "\e[27;3;" + code + "~", alt));
      }
    }
  }
  return cases;
}

// The keys one by one, with the Esc timing.
std::vector<Case> ListedCases() {
  return {
      // Function keys, xterm: SS3 P-S and CSI n~, modifiers as CSI 1;mP / CSI n;m~.
      Keys("F1", "\eOP", {0, 0x3B}),
      Keys("F2", "\eOQ", {0, 0x3C}),
      Keys("F3", "\eOR", {0, 0x3D}),
      Keys("F4", "\eOS", {0, 0x3E}),
      Keys("F5", "\e[15~", {0, 0x3F}),
      Keys("F6", "\e[17~", {0, 0x40}),
      Keys("F7", "\e[18~", {0, 0x41}),
      Keys("F8", "\e[19~", {0, 0x42}),
      Keys("F9", "\e[20~", {0, 0x43}),
      Keys("F10", "\e[21~", {0, 0x44}),
      Keys("F11", "\e[23~", {0, 0x85}),
      Keys("F12", "\e[24~", {0, 0x86}),
      Keys("Shift-F1", "\e[1;2P", {0, 0x54}),
      Keys("Shift-F4", "\e[1;2S", {0, 0x57}),
      Keys("Shift-F5", "\e[15;2~", {0, 0x58}),
      Keys("Shift-F10", "\e[21;2~", {0, 0x5D}),
      Keys("Shift-F11", "\e[23;2~", {0, 0x87}),
      Keys("Shift-F12", "\e[24;2~", {0, 0x88}),
      Keys("Ctrl-F1", "\e[1;5P", {0, 0x5E}),
      Keys("Ctrl-F2", "\e[1;5Q", {0, 0x5F}),
      Keys("Ctrl-F6", "\e[17;5~", {0, 0x63}),
      Keys("Ctrl-F10", "\e[21;5~", {0, 0x67}),
      Keys("Ctrl-F11", "\e[23;5~", {0, 0x89}),
      Keys("Ctrl-F12", "\e[24;5~", {0, 0x8A}),
      Keys("Alt-F1", "\e[1;3P", {0, 0x68}),
      Keys("Alt-F3", "\e[1;3R", {0, 0x6A}),
      Keys("Alt-F7", "\e[18;3~", {0, 0x6E}),
      Keys("Alt-F10", "\e[21;3~", {0, 0x71}),
      Keys("Alt-F11", "\e[23;3~", {0, 0x8B}),
      Keys("Alt-F12", "\e[24;3~", {0, 0x8C}),
      Keys("Meta-F1 counts as Alt", "\e[1;9P", {0, 0x68}),
      Keys("Ctrl-Alt-F1: Alt wins, as in the BIOS", "\e[1;7P", {0, 0x68}),
      Keys("Ctrl-Shift-F2: Ctrl wins", "\e[1;6Q", {0, 0x5F}),
      // Function keys, VT220 / rxvt / linux console forms.
      Keys("VT F1", "\e[11~", {0, 0x3B}),
      Keys("VT F4", "\e[14~", {0, 0x3E}),
      Keys("linux F1", "\e[[A", {0, 0x3B}),
      Keys("linux F5", "\e[[E", {0, 0x3F}),
      Keys("rxvt Shift-F3", "\e[25~", {0, 0x56}),
      Keys("rxvt Shift-F10", "\e[34~", {0, 0x5D}),
      Keys("rxvt Shift-F11", "\e[23$", {0, 0x87}),
      Keys("rxvt Ctrl-F1", "\e[11^", {0, 0x5E}),
      Keys("rxvt Ctrl-F12", "\e[24^", {0, 0x8A}),
      Keys("rxvt Ctrl-Shift-F11", "\e[23@", {0, 0x89}),
      Keys("rxvt Alt-F1 (ESC prefix)", "\e\e[11~", {0, 0x68}),
      // Cursor and editing keys.
      Keys("Up", "\e[A", {0, 0x48}),
      Keys("Down", "\e[B", {0, 0x50}),
      Keys("Right", "\e[C", {0, 0x4D}),
      Keys("Left", "\e[D", {0, 0x4B}),
      Keys("Up, application mode", "\eOA", {0, 0x48}),
      Keys("Left, application mode", "\eOD", {0, 0x4B}),
      Keys("Home", "\e[H", {0, 0x47}),
      Keys("End", "\e[F", {0, 0x4F}),
      Keys("Home, application mode", "\eOH", {0, 0x47}),
      Keys("VT Home", "\e[1~", {0, 0x47}),
      Keys("VT End", "\e[4~", {0, 0x4F}),
      Keys("rxvt Home", "\e[7~", {0, 0x47}),
      Keys("rxvt End", "\e[8~", {0, 0x4F}),
      Keys("Ins", "\e[2~", {0, 0x52}),
      Keys("Del", "\e[3~", {0, 0x53}),
      Keys("PgUp", "\e[5~", {0, 0x49}),
      Keys("PgDn", "\e[6~", {0, 0x51}),
      Keys("Ctrl-Up", "\e[1;5A", {0, 0x8D}),
      Keys("Ctrl-Down", "\e[1;5B", {0, 0x91}),
      Keys("Ctrl-Left", "\e[1;5D", {0, 0x73}),
      Keys("Ctrl-Right", "\e[1;5C", {0, 0x74}),
      Keys("Ctrl-Home", "\e[1;5H", {0, 0x77}),
      Keys("Ctrl-End", "\e[1;5F", {0, 0x75}),
      Keys("Ctrl-PgUp", "\e[5;5~", {0, 0x84}),
      Keys("Ctrl-PgDn", "\e[6;5~", {0, 0x76}),
      Keys("Ctrl-Ins", "\e[2;5~", {0, 0x92}),
      Keys("Ctrl-Del", "\e[3;5~", {0, 0x93}),
      Keys("rxvt Ctrl-Up", "\eOa", {0, 0x8D}),
      Keys("rxvt Ctrl-Left", "\eOd", {0, 0x73}),
      Keys("rxvt Ctrl-PgUp", "\e[5^", {0, 0x84}),
      Keys("rxvt Ctrl-Home", "\e[7^", {0, 0x77}),
      Keys("Shift-Up is Up", "\e[1;2A", {0, 0x48}),
      Keys("rxvt Shift-Up is Up", "\e[a", {0, 0x48}),
      Keys("rxvt Shift-Del is Del", "\e[3$", {0, 0x53}),
      Keys("Ctrl-Shift-Left is Ctrl-Left", "\e[1;6D", {0, 0x73}),
      Keys("Alt-Up", "\e[1;3A", {0, 0x98}),
      Keys("rxvt Alt-Up (ESC prefix)", "\e\e[A", {0, 0x98}),
      Keys("keypad in application mode", "\eOq\eOM\eOk", {'1', 0x0D, '+'}),
      // Alt-letters and Alt-digits: ESC prefix, CSI u, modifyOtherKeys.
      Keys("Alt-Q", "\eq", {0, 0x10}),
      Keys("Alt-P", "\ep", {0, 0x19}),
      Keys("Alt-A", "\ea", {0, 0x1E}),
      Keys("Alt-L", "\el", {0, 0x26}),
      Keys("Alt-Z", "\ez", {0, 0x2C}),
      Keys("Alt-M", "\em", {0, 0x32}),
      Keys("Alt-Shift-X is Alt-X", "\eX", {0, 0x2D}),
      Keys("Alt-1", "\e1", {0, 0x78}),
      Keys("Alt-5", "\e5", {0, 0x7C}),
      Keys("Alt-0", "\e0", {0, 0x81}),
      Keys("Alt--", "\e-", {0, 0x82}),
      Keys("Alt-=", "\e=", {0, 0x83}),
      Keys("Alt-C then Alt-E", "\ec\ee", {0, 0x2E, 0, 0x12}),
      Keys("Ctrl-Alt-D is Alt-D", "\e\x04", {0, 0x20}),
      Keys("Alt with a key the PC has no Alt code for", "\e!x", {'x'}),
      Keys("CSI u Alt-A", "\e[97;3u", {0, 0x1E}),
      Keys("CSI u Ctrl-C", "\e[99;5u", {0x03}),
      Keys("CSI u plain letter", "\e[97u", {'a'}),
      Keys("modifyOtherKeys Alt-1", "\e[27;3;49~", {0, 0x78}),
      Keys("modifyOtherKeys Ctrl-Shift-A", "\e[27;6;65~", {0x01}),
      // The Alt forms of terminals asked to report modifiers, beyond the
      // plain ones that AltLetterAndDigitCases runs for every key.
      Keys("CSI u Alt-Shift-H: the upper-case code", "\e[72;4u", {0, 0x23}),
      Keys("CSI u Ctrl-Alt-H is Alt-H", "\e[104;7u", {0, 0x23}),
      Keys("CSI u Meta-H (kitty's super) counts as Alt", "\e[104;9u", {0, 0x23}),
      Keys("CSI u Alt-H with Caps Lock and Num Lock", "\e[104;195u", {0, 0x23}),
      Keys("CSI u Alt-Shift-H with kitty's shifted key", "\e[104:72;4u", {0, 0x23}),
      Keys("CSI u Alt-H with kitty's event type", "\e[104;3:1u", {0, 0x23}),
      Keys("CSI u Shift-H alone is H", "\e[104;2u", {'H'}),
      Keys("modifyOtherKeys Alt-Shift-H", "\e[27;4;72~", {0, 0x23}),
      Keys("modifyOtherKeys Ctrl-Alt-T is Alt-T", "\e[27;7;116~", {0, 0x14}),
      Keys("modifyOtherKeys Meta-0 counts as Alt", "\e[27;9;48~", {0, 0x81}),
      Keys("modifyOtherKeys Shift-1 alone is its character", "\e[27;2;33~", {'!'}),
      Keys("modifyOtherKeys without a key code: no key", "\e[27;3~x", {'x'}),
      Keys("CSI u Alt on a character the PC has no Alt code for", "\e[33;3ux", {'x'}),
      Keys("CSI u Alt-H then Alt-1 in one read", "\e[104;3u\e[27;3;49~", {0, 0x23, 0, 0x78}),
      // Tab, Shift-Tab, Enter, Backspace, Esc with modifiers.
      Keys("Tab", "\t", {0x09}),
      Keys("Shift-Tab", "\e[Z", {0, 0x0F}),
      Keys("CSI u Shift-Tab", "\e[9;2u", {0, 0x0F}),
      Keys("Alt-Tab", "\e\t", {0, 0xA5}),
      Keys("Enter", "\r", {0x0D}),
      Keys("LF stays Ctrl-J", "\n", {0x0A}),
      Keys("CSI u Ctrl-Enter", "\e[13;5u", {0x0A}),
      Keys("Alt-Enter", "\e\r", {0, 0x1C}),
      Keys("Backspace (terminal 7Fh)", "\x7f", {0x08}),
      Keys("Ctrl-Backspace (terminal 08h)", "\b", {0x7F}),
      Keys("CSI u Ctrl-Backspace", "\e[127;5u", {0x7F}),
      Keys("Alt-Backspace", "\e\x7f", {0, 0x0E}),
      Keys("CSI u Esc", "\e[27u", {0x1B}),
      // Plain and control bytes.
      Keys("printable bytes", "Hi ~!", {'H', 'i', ' ', '~', '!'}),
      Keys("Ctrl-C, Ctrl-Z, Ctrl-\\ are keys", "\x03\x1a\x1c", {0x03, 0x1A, 0x1C}),
      Keys("Ctrl-@ is the PC's 00h 03h", "\x00"s, {0, 0x03}),
      // Sequences that are no key are dropped whole; a broken one up to the byte that broke it.
      Keys("mouse report", "\e[<0;10;5Mx", {'x'}),
      Keys("focus in", "\e[Ix", {'x'}),
      Keys("paste brackets", "\e[200~ab\e[201~", {'a', 'b'}),
      Keys("device attributes answer", "\e[?1;2cx", {'x'}),
      Keys("unknown VT number", "\e[99~x", {'x'}),
      Keys("sequence broken by Ctrl-C", "\e[1;5\x03", {0x03}),
      Keys("sequence broken by a new one", "\e[1\e[B", {0, 0x50}),
      Keys("over-long sequence", "\e[" + std::string(100, '1') + "~x", {'x'}),
      // UTF-8 input as code page 437.
      Keys("e acute", "\xc3\xa9", {0x82}),
      Keys("u umlaut", "\xc3\xbc", {0x81}),
      Keys("A umlaut", "\xc3\x84", {0x8E}),
      Keys("pound sign", "\xc2\xa3", {0x9C}),
      Keys("double box line", "\xe2\x95\x90", {0xCD}),
      Keys("smiley glyph", "\xe2\x98\xba", {0x01}),
      Keys("emoji has no code: dropped", "a\xf0\x9f\x98\x80z", {'a', 'z'}),
      // Bytes that are not UTF-8 are keys with the meta bit: Alt with the low seven bits.
      Keys("meta-c (E3h) then an ASCII byte", "\xe3x", {0, 0x2E, 'x'}),
      Keys("broken sequence: the lead as meta key", "\xc3(", {0, 0x2E, '('}),
      Keys("meta-DEL is Alt-Backspace", "\xff", {0, 0x0E}),
      Keys("lone continuation byte", "\x80z", {'z'}),
      Keys("surrogate: dropped", "\xed\xa0\x80z", {'z'}),
      Keys("overlong form: dropped", "\xe0\x80\xafz", {'z'}),
      Keys("meta-1 (B1h) is Alt-1", "\xb1", {0, 0x78}),
      // Esc timing: a lone Esc is a key only once the timeout has passed,
      // counted from the ESC byte; only KeyDecoderTick (or a later byte)
      // resolves it.
      {"bare Esc", {Feed(1000, "\e", {}), Tick(1000 + T - 1, {}), Tick(1000 + T, {0x1B})}},
      {"Esc, then a key after the timeout: two keys", {Feed(0, "\e", {}), Feed(T, "a", {0x1B, 'a'})}},
      {"Esc and a key just inside the timeout: Alt", {Feed(0, "\e", {}), Feed(T - 1, "a", {0, 0x1E})}},
      {"Esc Esc: Alt-Esc", {Feed(0, "\e\e", {}), Tick(T, {0, 0x01})}},
      {"timeout counts from ESC, not from the last byte",
       {Feed(0, "\e", {}), Feed(T - 1, "[", {}), Tick(T, {0, 0x1A})}},
      {"Alt-O, not the start of SS3", {Feed(0, "\eO", {}), Tick(T - 1, {}), Tick(T, {0, 0x18})}},
      {"fragment cut short: dropped", {Feed(0, "\e[1;", {}), Tick(T, {}), Feed(T, "x", {'x'})}},
      {"sequence spread over reads", {Feed(0, "\e[", {}), Feed(10, "1;5", {}), Feed(20, "A", {0, 0x8D})}},
      {"truncated UTF-8: the lead as meta key", {Feed(0, "\xc3", {}), Tick(T, {0, 0x2E})}},
      {"UTF-8 spread over reads", {Feed(0, "\xe2\x95", {}), Feed(5, "\x90", {0xCD})}},
  };
}

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = [] {
    std::vector<Case> all = ListedCases();
    std::vector<Case> alt = AltLetterAndDigitCases();
    all.insert(all.end(), alt.begin(), alt.end());
    return all;
  }();
  return cases;
}

std::vector<uint8_t> RunStep(KeyDecoder& decoder, const Step& step, bool byteByByte) {
  std::vector<uint8_t> got;
  uint8_t out[2 * 256 + 2];
  if (step.tick) {
    size_t n = KeyDecoderTick(decoder, step.at, out);
    got.assign(out, out + n);
    return got;
  }
  const auto* bytes = reinterpret_cast<const uint8_t*>(step.input.data());
  size_t chunk = byteByByte ? 1 : step.input.size();
  for (size_t i = 0; i < step.input.size(); i += chunk) {
    size_t take = std::min(chunk, step.input.size() - i);
    size_t n = KeyDecoderFeed(decoder, bytes + i, take, step.at, out);
    got.insert(got.end(), out, out + n);
  }
  return got;
}

TEST(KeyDecoder, TerminalInputGivesPcKeys) {
  for (bool byteByByte : {false, true}) {
    for (const Case& c : Cases()) {
      SCOPED_TRACE(c.name + (byteByByte ? ", byte by byte" : ""));
      KeyDecoder decoder;
      KeyDecoderReset(decoder);
      for (size_t i = 0; i < c.steps.size(); ++i) {
        const Step& step = c.steps[i];
        EXPECT_EQ(Hex(RunStep(decoder, step, byteByByte)), Hex(step.expect)) << "step " << i;
      }
      // Whatever a case leaves, nothing stays pending to surface later.
      EXPECT_EQ(KeyDecoderDeadline(decoder), UINT64_MAX);
    }
  }
}

TEST(KeyDecoder, DeadlineIsTheEscTimeoutAfterTheFirstPendingByte) {
  KeyDecoder decoder;
  KeyDecoderReset(decoder);
  uint8_t out[8];
  EXPECT_EQ(KeyDecoderDeadline(decoder), UINT64_MAX);
  const uint8_t esc[] = {0x1B, '['};
  EXPECT_EQ(KeyDecoderFeed(decoder, esc, 1, 500, out), 0u);
  EXPECT_EQ(KeyDecoderDeadline(decoder), 500 + T);
  EXPECT_EQ(KeyDecoderFeed(decoder, esc + 1, 1, 900, out), 0u);
  EXPECT_EQ(KeyDecoderDeadline(decoder), 500 + T);
}

}  // namespace
