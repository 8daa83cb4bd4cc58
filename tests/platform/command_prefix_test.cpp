// The command prefix between the key decoder and the key queue: PC key
// bytes with their arrival times in, key bytes for the queue out. Every case
// runs twice, as written and with each chunk fed a byte at a time, since an
// extended key's two bytes may come in separate feeds.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/pc/command_prefix.h"

using namespace std::string_literals;

namespace {

// The cases place arrivals on both sides of this limit: a wait begun at 10 still takes a key at 10
// + T - 1 and has lapsed at 10 + T.
constexpr uint64_t T = kPrefixTimeoutMicros;
constexpr const char* kCtrlT = "\x14";

// One call on the prefix at time `at`. A tick yields no bytes, so its keys and expect stay empty.
struct Step {
  uint64_t at;
  bool tick;
  std::string keys;
  std::string expect;
};
Step Feed(uint64_t at, std::string keys, std::string expect) {
  return {at, false, std::move(keys), std::move(expect)};
}
Step Tick(uint64_t at) { return {at, true, "", ""}; }

struct Case {
  const char* name;
  char letter;  // the prefix; 0: off
  std::vector<Step> steps;
};

// Makes 00h and control bytes readable in a failure message. The loop variable is unsigned so that
// 81h prints as "81" and is not sign-extended; buf holds two digits, the space and the end mark.
std::string Hex(const std::string& bytes) {
  std::string s;
  char buf[4];
  for (unsigned char b : bytes) {
    std::snprintf(buf, sizeof buf, "%02X ", b);
    s += buf;
  }
  return s.empty() ? "(none)" : s;
}

// Strings holding a 00h byte need the s suffix, since a plain literal would end at that byte when
// converted. Literals are split, as in "\x14" "1", where the next character is a hex digit and
// would otherwise join the escape. In the first case with a prefix, 14h is swallowed and h comes
// out as the extended key 00h 23h.
const Case kCases[] = {
    {"off: Ctrl-T is a key like any other", 0, {Feed(0, "\x14h", "\x14h")}},
    {"off: nothing waits", 0, {Feed(0, "\x14", "\x14"), Feed(1, "1", "1")}},
    {"prefix then a letter: its Alt key", 't', {Feed(0, "\x14h", "\0\x23"s)}},
    {"prefix then a capital: the same Alt key", 't', {Feed(0, "\x14H", "\0\x23"s)}},
    {"prefix then a digit: Alt-1", 't', {Feed(0, "\x14" "1", "\0\x78"s)}},
    {"prefix then 0: Alt-0", 't', {Feed(0, "\x14" "0", "\0\x81"s)}},
    {"prefix and its key in separate reads", 't', {Feed(0, kCtrlT, ""), Feed(900, "m", "\0\x32"s)}},
    {"prefix twice: the prefix byte once", 't', {Feed(0, "\x14\x14", "\x14"), Feed(1, "h", "h")}},
    {"prefix three times then a letter", 't', {Feed(0, "\x14\x14\x14h", "\x14\0\x23"s)}},
    {"prefix then Esc: nothing", 't', {Feed(0, "\x14\x1b", ""), Feed(1, "h", "h")}},
    {"prefix then a key with no Alt meaning: nothing", 't', {Feed(0, "\x14-", ""), Feed(1, "x", "x")}},
    {"prefix then another control key: nothing", 't', {Feed(0, "\x14\r", ""), Feed(1, "\r", "\r")}},
    {"prefix then an extended key: nothing, both bytes", 't',
     {Feed(0, "\x14\0\x3b"s, ""), Feed(1, "h", "h")}},
    {"extended keys pass whole", 't', {Feed(0, "a\0\x3b" "b"s, "a\0\x3b" "b"s)}},
    {"Alt-T (00h 14h) is not the prefix", 't', {Feed(0, "\0\x14"s, "\0\x14"s), Feed(1, "h", "h")}},
    {"Ctrl-@ (00h 03h) passes", 't', {Feed(0, "\0\x03"s, "\0\x03"s)}},
    {"an extended key split over two reads", 't', {Feed(0, "\0"s, ""), Feed(0, "\x3b", "\0\x3b"s)}},
    {"the wait holds until just before the timeout", 't', {Feed(10, kCtrlT, ""), Feed(10 + T - 1, "h", "\0\x23"s)}},
    {"a key at the timeout is an ordinary key", 't', {Feed(10, kCtrlT, ""), Feed(10 + T, "h", "h")}},
    {"an extended key after the timeout passes", 't',
     {Feed(10, kCtrlT, ""), Feed(10 + T, "\0\x3b"s, "\0\x3b"s)}},
    {"a tick at the timeout ends the wait", 't', {Feed(0, kCtrlT, ""), Tick(T), Feed(T, "1", "1")}},
    {"a tick before the timeout does not", 't', {Feed(0, kCtrlT, ""), Tick(T - 1), Feed(T - 1, "1", "\0\x78"s)}},
    {"a capital letter sets the same prefix", 'T', {Feed(0, "\x14h", "\0\x23"s)}},
    // The decoder gives Ctrl-H (08h from the terminal) as the PC's
    // Ctrl-Backspace, 7Fh; Backspace (7Fh from the terminal) is 08h.
    {"C-h waits on the key the decoder gives for Ctrl-H", 'h',
     {Feed(0, "\x7fi", "\0\x17"s), Feed(1, "\x08", "\x08"), Feed(2, "\x7f\x7f", "\x7f")}},
    {"C-a", 'a', {Feed(0, "\x01" "d\x14", "\0\x20\x14"s)}},
};

// Joins the output of all chunks of a step, so both passes can share one expected string: fed
// singly, the 00h of an extended key gives nothing until its second byte arrives. State between
// chunks and steps lives in `prefix` alone.
std::string RunStep(CommandPrefix& prefix, const Step& step, bool byteByByte) {
  if (step.tick) {
    CommandPrefixTick(prefix, step.at);
    return "";
  }
  std::string got;
  // Feed is not told the size of this buffer, so it must hold whatever a chunk can yield; the
  // cases feed at most four bytes at a time.
  uint8_t out[64];
  const auto* keys = reinterpret_cast<const uint8_t*>(step.keys.data());
  const size_t chunk = byteByByte ? 1 : step.keys.size();
  for (size_t i = 0; i < step.keys.size(); i += chunk) {
    const size_t take = std::min(chunk, step.keys.size() - i);
    const size_t n = CommandPrefixFeed(prefix, keys + i, take, step.at, out);
    got.append(reinterpret_cast<const char*>(out), n);
  }
  return got;
}

TEST(CommandPrefix, KeysAfterThePrefixBecomeAltKeys) {
  for (bool byteByByte : {false, true}) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(c.name) + (byteByByte ? ", byte by byte" : ""));
      // A new prefix for each case and pass, so that a wait left pending by one cannot change the
      // next.
      CommandPrefix prefix;
      CommandPrefixReset(prefix, c.letter);
      for (size_t i = 0; i < c.steps.size(); ++i)
        EXPECT_EQ(Hex(RunStep(prefix, c.steps[i], byteByByte)), Hex(c.steps[i].expect)) << "step " << i;
    }
  }
}

// UINT64_MAX means that no wait is pending; it must be back as soon as the second key is taken,
// not only after the timeout.
TEST(CommandPrefix, DeadlineIsTwoSecondsAfterThePrefix) {
  CommandPrefix prefix;
  CommandPrefixReset(prefix, 't');
  uint8_t out[4];
  const uint8_t keys[] = {0x14, 'x'};
  EXPECT_EQ(CommandPrefixDeadline(prefix), UINT64_MAX);
  // Only the first of the two keys is fed here. The prefix is held back, so nothing is written to
  // out.
  EXPECT_EQ(CommandPrefixFeed(prefix, keys, 1, 500, out), 0u);
  EXPECT_TRUE(prefix.waiting);
  EXPECT_EQ(CommandPrefixDeadline(prefix), 500 + T);
  // One byte in, two out: the 00h lead and the code of the Alt key.
  EXPECT_EQ(CommandPrefixFeed(prefix, keys + 1, 1, 600, out), 2u);
  EXPECT_FALSE(prefix.waiting);
  EXPECT_EQ(CommandPrefixDeadline(prefix), UINT64_MAX);
}

// Either case of both letters is accepted and the result is lower case. Any other text gives 0,
// the value that turns the prefix off in CommandPrefixReset.
TEST(CommandPrefix, WrittenAsCAndALetter) {
  struct Written {
    const char* text;
    char letter;
  };
  const Written cases[] = {{"C-t", 't'}, {"C-T", 't'}, {"c-a", 'a'}, {"C-z", 'z'}, {"C-", 0},
                        {"C-1", 0},   {"C-@", 0},   {"C-tt", 0}, {"Ctrl-T", 0}, {"^T", 0},
                        {"M-t", 0},   {"t", 0},     {"", 0}};
  for (const Written& c : cases) EXPECT_EQ(CommandPrefixLetterOf(c.text), c.letter) << '"' << c.text << '"';

}

// The status row names the prefix, and shows when it waits for its key.
TEST(CommandPrefix, StatusNamesThePrefixAndItsWait) {
  CommandPrefix prefix;
  CommandPrefixReset(prefix, 't');
  EXPECT_EQ(CommandPrefixName(prefix), "Ctrl-T");
  EXPECT_EQ(CommandPrefixStatus(prefix), "Ctrl-T: Alt-key prefix");
  uint8_t out[4];
  const uint8_t ctrlT = 0x14;
  CommandPrefixFeed(prefix, &ctrlT, 1, 0, out);
  EXPECT_EQ(CommandPrefixStatus(prefix), "Ctrl-T- (a letter or digit; Esc cancels)");
  // The status call is given no time, so a lapsed wait shows only after a tick. The wait began at
  // 0, which makes T the first moment that ends it.
  CommandPrefixTick(prefix, T);
  EXPECT_EQ(CommandPrefixStatus(prefix), "Ctrl-T: Alt-key prefix");
  CommandPrefixReset(prefix, 0);
  EXPECT_EQ(CommandPrefixName(prefix), "");
  EXPECT_EQ(CommandPrefixStatus(prefix), "");
}

}  // namespace
