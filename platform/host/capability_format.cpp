#include "platform/host/capability_format.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

namespace {

// A stack machine over ints, as tparm's: pushes beyond its depth are
// dropped and a pop of the empty stack gives 0.
class Stack {
 public:
  void Push(int value) {
    if (depth_ < kDepth) values_[depth_++] = value;
  }
  int Pop() { return depth_ > 0 ? values_[--depth_] : 0; }

 private:
  static constexpr int kDepth = 20;
  int values_[kDepth] = {};
  int depth_ = 0;
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The operators of two operands, x below y on the stack.
constexpr char kBinaryOperators[] = "+-*/m&|^=<>AO";

// Sums and products wrap as unsigned arithmetic does, never overflowing; a
// division by 0 gives 0.
int Binary(char op, int x, int y) {
  const auto ux = static_cast<unsigned>(x), uy = static_cast<unsigned>(y);
  const bool divides = y != 0 && !(x == INT_MIN && y == -1);
  switch (op) {
    case '+': return static_cast<int>(ux + uy);
    case '-': return static_cast<int>(ux - uy);
    case '*': return static_cast<int>(ux * uy);
    case '/': return divides ? x / y : 0;
    case 'm': return divides ? x % y : 0;
    case '&': return x & y;
    case '|': return x | y;
    case '^': return x ^ y;
    case '=': return x == y;
    case '<': return x < y;
    case '>': return x > y;
    case 'A': return x && y;
    default: return x || y;  // 'O'
  }
}

// From just after a %t whose condition was false (or a %e reached from
// its then-part, `toElse` false): the place after the %e or %; that ends
// the part, at the same depth of %? nesting.
size_t SkipPart(std::string_view text, size_t i, bool toElse) {
  int depth = 0;
  while (i < text.size()) {
    if (text[i] != '%' || i + 1 >= text.size()) {
      ++i;
      continue;
    }
    const char op = text[i + 1];
    i += 2;
    if (op == '?') {
      ++depth;
    } else if (op == ';') {
      if (depth == 0) return i;
      --depth;
    } else if (op == 'e' && depth == 0 && toElse) {
      return i;
    }
  }
  return i;
}

// A printf conversion, %[[:]flags][width[.precision]][doxXs], from `i` (just
// after the %). Appends the popped number; false when there is none here.
bool Conversion(std::string_view text, size_t& i, Stack& stack, std::string& out) {
  std::string spec = "%";
  size_t j = i;
  if (j < text.size() && text[j] == ':') {
    ++j;
    while (j < text.size() && std::strchr("-+# ", text[j]) != nullptr) spec += text[j++];
  } else {
    // Without the colon '-' and '+' would be the operators.
    while (j < text.size() && (text[j] == '#' || text[j] == ' ')) spec += text[j++];
  }
  while (j < text.size() && IsDigit(text[j])) spec += text[j++];
  if (j < text.size() && text[j] == '.') {
    spec += text[j++];
    while (j < text.size() && IsDigit(text[j])) spec += text[j++];
  }
  if (j >= text.size() || std::strchr("doxXs", text[j]) == nullptr) return false;
  const char conversion = text[j];
  i = j + 1;
  const int value = stack.Pop();
  if (conversion == 's') return true;  // a string parameter: there are none
  spec += conversion;
  char formatted[64];
  const int length = std::snprintf(formatted, sizeof formatted, spec.c_str(), value);
  if (length > 0) out.append(formatted, std::min(static_cast<size_t>(length), sizeof formatted - 1));
  return true;
}

}  // namespace

std::string FormatCapability(std::string_view text, int first, int second) {
  int parameters[9] = {first, second};
  int dynamic[26] = {}, fixed[26] = {};
  Stack stack;
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i++];
    if (c != '%') {
      out += c;
      continue;
    }
    if (i >= text.size()) break;
    const char op = text[i++];
    // The character after the operator, for those that take one.
    const char arg = i < text.size() ? text[i] : '\0';
    switch (op) {
      case '%': out += '%'; break;
      case 'c': {
        // A NUL cannot be in the string: tparm sends 80h for it.
        const int value = stack.Pop();
        out += static_cast<char>(value == 0 ? 0x80 : value);
        break;
      }
      case 'p':
        ++i;
        if (arg >= '1' && arg <= '9') stack.Push(parameters[arg - '1']);
        break;
      case 'P':
      case 'g': {
        ++i;
        int* variable = arg >= 'a' && arg <= 'z'   ? &dynamic[arg - 'a']
                        : arg >= 'A' && arg <= 'Z' ? &fixed[arg - 'A']
                                                   : nullptr;
        if (variable == nullptr) break;
        if (op == 'P') *variable = stack.Pop();
        else stack.Push(*variable);
        break;
      }
      case '\'':
        stack.Push(static_cast<unsigned char>(arg));
        i += 2;  // the character and the closing quote
        break;
      case '{': {
        int value = 0;
        while (i < text.size() && IsDigit(text[i])) value = value * 10 + (text[i++] - '0');
        stack.Push(value);
        ++i;  // the closing brace
        break;
      }
      case 'l':
        stack.Pop();
        stack.Push(0);
        break;
      case '!': stack.Push(!stack.Pop()); break;
      case '~': stack.Push(~stack.Pop()); break;
      case 'i':
        ++parameters[0];
        ++parameters[1];
        break;
      case '?':
      case ';': break;
      case 't':
        if (!stack.Pop()) i = SkipPart(text, i, true);
        break;
      case 'e': i = SkipPart(text, i, false); break;
      default:
        if (op != '\0' && std::strchr(kBinaryOperators, op) != nullptr) {
          const int y = stack.Pop();
          const int x = stack.Pop();
          stack.Push(Binary(op, x, y));
        } else {
          --i;  // back to the conversion's first character
          if (!Conversion(text, i, stack, out)) ++i;  // an operator tparm does not know: skipped
        }
        break;
    }
  }
  return out;
}
