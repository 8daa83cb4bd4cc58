// Counted text: a length byte followed by up to N character bytes, compared
// and copied as bytes. `bytes()` is what the primitives take: the length
// byte with the characters right after it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

template <size_t N>
struct CountedText {
  static_assert(N <= 255);
  uint8_t length = 0;
  uint8_t chars[N] = {};
  const uint8_t* bytes() const { return &length; }
};

// A counted text from a NUL-terminated string (cut to N).
template <size_t N>
CountedText<N> MakeText(const char* s) {
  CountedText<N> t;
  size_t n = std::strlen(s);
  if (n > N) n = N;
  t.length = static_cast<uint8_t>(n);
  std::memcpy(t.chars, s, n);
  return t;
}
