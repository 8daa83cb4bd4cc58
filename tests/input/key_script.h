// Typing PC key codes on the headless host: each key becomes the bytes a
// terminal sends for it, typed 50 ms after the one before, so that a bare
// Esc is told from the start of a sequence by the decoder's timeout.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/field_editor.h"
#include "platform/headless/headless_host.h"

constexpr KeyCode kKeyF1 = 256 + 0x3B;
constexpr KeyCode kKeyAltX = 256 + 0x2D;

inline std::string TerminalBytesFor(KeyCode key) {
  switch (key) {
    case kKeyBackspace: return "\x7f";      // what terminals send for Backspace
    case kKeyCtrlBackspace: return "\x08";  // and for Ctrl-Backspace
    case kKeyShiftTab: return "\x1b[Z";
    case kKeyHome: return "\x1b[H";
    case kKeyUp: return "\x1b[A";
    case kKeyLeft: return "\x1b[D";
    case kKeyRight: return "\x1b[C";
    case kKeyEnd: return "\x1b[F";
    case kKeyDown: return "\x1b[B";
    case kKeyIns: return "\x1b[2~";
    case kKeyDel: return "\x1b[3~";
    case kKeyCtrlLeft: return "\x1b[1;5D";
    case kKeyCtrlRight: return "\x1b[1;5C";
    case kKeyCtrlEnd: return "\x1b[1;5F";
    case kKeyF1: return "\x1bOP";
    case kKeyAltX: return "\x1bx";
    case 0x82: return "\xc3\xa9";  // e acute, 82h in code page 437
    case 0xE1: return "\xc3\x9f";  // sharp s, E1h in code page 437
    default: break;
  }
  if (key < 256) return std::string(1, static_cast<char>(key));
  ADD_FAILURE() << "no terminal bytes for key code " << key;
  return "";
}

inline void TypeKeys(HeadlessHost& host, const std::vector<KeyCode>& keys) {
  uint64_t at = host.now;
  for (KeyCode key : keys) {
    at += 50000;
    host.TypeAt(at, TerminalBytesFor(key));
  }
}

// Keys for each character of a text.
inline std::vector<KeyCode> KeysOf(const std::string& text) {
  return std::vector<KeyCode>(text.begin(), text.end());
}
