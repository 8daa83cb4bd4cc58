// Terminal input to PC key codes, fed bytes and a clock so that the Esc
// timeout is exact and testable. One table maps escape sequences (xterm, VT,
// rxvt, linux console forms) to PC extended codes.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr uint64_t kEscTimeoutMicros = 25000;

struct KeyDecoder {
  uint8_t pending[32];
  size_t pendingLength;
  uint64_t pendingSince;  // when the first pending byte came
};

void KeyDecoderReset(KeyDecoder& decoder);
// Feeds terminal bytes received at `nowMicros`. Decoded PC key bytes are
// appended to out (an extended key as two bytes: 00h and its scan code);
// returns how many were written. `out` must have room for 2 per input byte
// plus 2.
size_t KeyDecoderFeed(KeyDecoder& decoder, const uint8_t* bytes, size_t count,
                      uint64_t nowMicros, uint8_t* out);
// Resolves a pending sequence that timed out (a bare Esc, Alt-x typed as
// Esc x is not affected). Returns the key bytes produced.
size_t KeyDecoderTick(KeyDecoder& decoder, uint64_t nowMicros, uint8_t* out);
// When the pending bytes time out, or UINT64_MAX when none are pending.
uint64_t KeyDecoderDeadline(const KeyDecoder& decoder);
