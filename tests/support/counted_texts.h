// The program's counted texts as strings and back, for comparisons: every
// byte as it is, NUL and control bytes included.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "screen/counted_text.h"

template <size_t N>
std::string StringOf(const CountedText<N>& text) {
  return std::string(reinterpret_cast<const char*>(text.chars), text.length);
}

// `bytes` as a counted text, cut to N.
template <size_t N>
CountedText<N> TextOf(const std::string& bytes) {
  CountedText<N> text;
  text.length = static_cast<uint8_t>(std::min(bytes.size(), N));
  std::copy_n(bytes.begin(), text.length, text.chars);
  return text;
}
