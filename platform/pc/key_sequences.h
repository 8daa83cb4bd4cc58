// The table from what terminals send to PC key codes. The keyboard decoder
// parses escape sequences and UTF-8; everything it recognises is looked up
// here, so this file is the one place that says which terminal key gives
// which PC key.
#pragma once
#include <cstdint>

// Keys that terminals report by a sequence or a control byte.
enum class TermKey : uint8_t {
  kNone,
  kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
  kUp, kDown, kLeft, kRight, kHome, kEnd, kPgUp, kPgDn, kIns, kDel,
  kTab, kEnter, kBackspace, kEsc,
  kChar,  // a character key (the keypad in application mode)
};

// Modifier bits.
constexpr uint8_t kModShift = 1;
constexpr uint8_t kModAlt = 2;
constexpr uint8_t kModCtrl = 4;

// The modifiers of a CSI/SS3 modifier parameter (1 + shift 1, alt 2,
// ctrl 4, meta 8; kitty's super 8 and meta 32 count as Alt too; caps and
// num lock are ignored). 0 and 1 mean none.
uint8_t ModifiersFromParameter(unsigned parameter);

enum class SequenceForm : uint8_t {
  kCsiFinal,      // ESC [ <params> <letter>     xterm cursor keys, F1-F4
  kSs3Final,      // ESC O <letter>               application cursor keys, F1-F4
  kCsiNumber,     // ESC [ <n> ~ (or rxvt $ ^ @)  VT220 editing keys, F5-F12
  kLinuxConsole,  // ESC [ [ <letter>             linux console F1-F5
};

struct KeySequence {
  SequenceForm form;
  uint16_t selector;  // the final letter, or the number before '~'
  TermKey key;
  uint8_t mods;  // modifiers the sequence itself implies (rxvt Shift-F3 = CSI 25~)
  uint8_t ch;    // for kChar: the character
};
// nullptr when no key has that sequence.
const KeySequence* FindKeySequence(SequenceForm form, unsigned selector);

// A PC key: one character byte, or 00h and an extended code, or nothing.
struct PcKey {
  uint8_t bytes[2];
  uint8_t length;
};

// A named key with modifiers. Alt takes precedence over Ctrl and Ctrl over
// Shift, as in the PC BIOS; a combination the PC has no code for gives
// nothing.
PcKey PcKeyFor(TermKey key, uint8_t mods);
// A character key with modifiers (CSI u, xterm's modifyOtherKeys, the Alt
// of an ESC prefix): Alt gives the PC's Alt code of the key (none for a
// key without one; Alt on a non-ASCII character is ignored), Ctrl the
// control code, Shift and none the character itself in code page 437.
PcKey PcKeyForChar(char32_t ch, uint8_t mods);
// A byte a terminal sends for one key press: printable and control bytes
// as themselves, except 7Fh (Backspace, PC 08h), 08h (what terminals send
// for Ctrl-Backspace when Backspace is 7Fh, PC 7Fh) and 00h (Ctrl-@ or
// Ctrl-Space, PC 00h 03h: a lone 00h would read as an extended prefix).
PcKey PcKeyForTerminalByte(uint8_t byte);
// The key that ESC followed by `byte` (below 80h) stands for: Alt with that
// key (Alt-Backspace for 7Fh and 08h, Alt-Enter, Alt-Tab, Alt-Esc, Alt with
// the letter for the other control bytes: Ctrl-Alt-letter is Alt-letter on
// the PC).
PcKey PcKeyForAltByte(uint8_t byte);

// The other way, for the vt keys (vt_keys.h): the named key and modifier
// that give the PC extended code `code` (false for none), and the character
// whose Alt key it is (0 for none; letters in lower case).
bool NamedKeyOfPcCode(uint8_t code, TermKey& key, uint8_t& mods);
char AltCharOfPcCode(uint8_t code);
