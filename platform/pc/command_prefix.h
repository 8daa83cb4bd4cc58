// The command prefix: an optional Ctrl letter (PORTLUX_PREFIX=C-t) that
// reaches the program's Alt-key commands from terminals where Alt does not
// arrive (8-bit meta in a UTF-8 locale, Option keys that type symbols, tabs
// on Alt-digits). The decoded PC key stream passes through it on its way to
// the key queue; it is fed key bytes and a clock, like the key decoder, so
// its timeout is exact and testable.
//
// - Prefix, then a letter or digit: that key's Alt code (00h and the scan
//   code), exactly as if Alt had been held.
// - Prefix twice: the prefix's own key byte, once, as any typed key.
// - Prefix, then Ctrl-B, Ctrl-D or Ctrl-R: a host command (a break, DTR
//   or RTS toggled), counted in the record for the caller to carry out;
//   the program never sees these keys.
// - Prefix, then Esc, any other key, or nothing for kPrefixTimeoutMicros:
//   nothing; that key is dropped, and after the timeout the next key is an
//   ordinary key again.
// - Extended keys (00h and a code) are taken whole: the 00h is never read
//   as a key of its own, and an extended key after the prefix ends the wait
//   like any other key.
// - Off (no letter), every key passes unchanged.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

constexpr uint64_t kPrefixTimeoutMicros = 2'000'000;
constexpr uint64_t kHostBreakMicros = 250'000;  // a break sent with Ctrl-B

struct CommandPrefix {
  char letter;    // 'a'-'z', 0: no prefix
  uint8_t key;    // the PC key byte its Ctrl letter gives (Ctrl-T: 14h)
  bool waiting;   // the prefix came and its key has not
  uint64_t waitingSince;
  bool inExtended;  // the last byte fed was the 00h of an extended key
  // Host commands given since the caller last took them (and zeroed them).
  unsigned breaks;
  unsigned dtrToggles;
  unsigned rtsToggles;
};

// Sets the prefix to Ctrl and `letter` (either case), or off for 0; no wait.
void CommandPrefixReset(CommandPrefix& prefix, char letter);
// Feeds PC key bytes that arrived at `nowMicros`; the key bytes for the
// queue are written to `out`, which must have room for `count` + 1 (a
// letter after the prefix gives two bytes, the prefix itself none).
// Returns how many were written.
size_t CommandPrefixFeed(CommandPrefix& prefix, const uint8_t* keys, size_t count,
                         uint64_t nowMicros, uint8_t* out);
// Ends a wait whose time has run out.
void CommandPrefixTick(CommandPrefix& prefix, uint64_t nowMicros);
// When the wait times out, or UINT64_MAX when there is none.
uint64_t CommandPrefixDeadline(const CommandPrefix& prefix);

// The letter of a prefix as the user writes it: "C-t" or "C-T" give 't';
// anything else gives 0. kCommandPrefixForm says so in messages.
char CommandPrefixLetterOf(std::string_view text);
constexpr const char* kCommandPrefixForm = "C- and a letter, e.g. C-t";
// The prefix's name for the user, "Ctrl-T" ("" when off).
std::string CommandPrefixName(const CommandPrefix& prefix);
// What the host's status row says of the prefix: its name and use, or
// while it waits for its key, that it waits ("" when off).
std::string CommandPrefixStatus(const CommandPrefix& prefix);
