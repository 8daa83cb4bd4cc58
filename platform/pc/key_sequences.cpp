/*
 * Turns parsed terminal input into PC key bytes and back, by searching constant tables. A
 * recognised escape sequence is found by form and selector and yields a named key, which a second
 * table crosses with the modifiers to give a 16-bit code. Characters and single bytes go through
 * small classifiers first, so that a control byte which is also a key, such as Enter, takes the
 * named-key path. Forward results are packed by one helper into zero, one or two bytes. The two
 * reverse lookups at the end search the same tables, so both directions stay in step. Nothing here
 * keeps state between calls.
 */
#include "platform/pc/key_sequences.h"

#include "platform/pc/cp437.h"

namespace {

// A PC key as stored in the tables: a character byte, kExt | an extended
// code (sent as 00h and the code), or kNo for a combination the PC lacks.
constexpr uint16_t kNo = 0;
// The bit lies just above a byte, so character 3Bh and extended code 3Bh (stored as 13Bh) stay
// distinct in one uint16_t.
constexpr uint16_t kExt = 0x100;

// The cast to a byte drops the kExt bit: 13Bh becomes 00h 3Bh with length 2. Since kNo is 0,
// character 00h cannot be expressed here and comes out as length 0.
PcKey MakePcKey(uint16_t code) {
  if (code == kNo) return {{0, 0}, 0};
  if (code & kExt) return {{0x00, static_cast<uint8_t>(code)}, 2};
  return {{static_cast<uint8_t>(code), 0}, 1};
}

// The PC codes of the named keys, by modifier: the enhanced keyboard's
// extended codes through the BIOS.
struct PcCodes {
  TermKey key;
  uint16_t plain, shift, ctrl, alt;
};
// One row for each key, as lookups stop at the first match. No extended code here also occurs in
// kAltCodes, so a code read backwards names either a named key or an Alt character, not both.
constexpr PcCodes kPcCodes[] = {
    {TermKey::kF1, kExt | 0x3B, kExt | 0x54, kExt | 0x5E, kExt | 0x68},
    {TermKey::kF2, kExt | 0x3C, kExt | 0x55, kExt | 0x5F, kExt | 0x69},
    {TermKey::kF3, kExt | 0x3D, kExt | 0x56, kExt | 0x60, kExt | 0x6A},
    {TermKey::kF4, kExt | 0x3E, kExt | 0x57, kExt | 0x61, kExt | 0x6B},
    {TermKey::kF5, kExt | 0x3F, kExt | 0x58, kExt | 0x62, kExt | 0x6C},
    {TermKey::kF6, kExt | 0x40, kExt | 0x59, kExt | 0x63, kExt | 0x6D},
    {TermKey::kF7, kExt | 0x41, kExt | 0x5A, kExt | 0x64, kExt | 0x6E},
    {TermKey::kF8, kExt | 0x42, kExt | 0x5B, kExt | 0x65, kExt | 0x6F},
    {TermKey::kF9, kExt | 0x43, kExt | 0x5C, kExt | 0x66, kExt | 0x70},
    {TermKey::kF10, kExt | 0x44, kExt | 0x5D, kExt | 0x67, kExt | 0x71},
    {TermKey::kF11, kExt | 0x85, kExt | 0x87, kExt | 0x89, kExt | 0x8B},
    {TermKey::kF12, kExt | 0x86, kExt | 0x88, kExt | 0x8A, kExt | 0x8C},
    // Shift does not change the cursor and editing keys' codes.
    {TermKey::kUp, kExt | 0x48, kExt | 0x48, kExt | 0x8D, kExt | 0x98},
    {TermKey::kDown, kExt | 0x50, kExt | 0x50, kExt | 0x91, kExt | 0xA0},
    {TermKey::kLeft, kExt | 0x4B, kExt | 0x4B, kExt | 0x73, kExt | 0x9B},
    {TermKey::kRight, kExt | 0x4D, kExt | 0x4D, kExt | 0x74, kExt | 0x9D},
    {TermKey::kHome, kExt | 0x47, kExt | 0x47, kExt | 0x77, kExt | 0x97},
    {TermKey::kEnd, kExt | 0x4F, kExt | 0x4F, kExt | 0x75, kExt | 0x9F},
    {TermKey::kPgUp, kExt | 0x49, kExt | 0x49, kExt | 0x84, kExt | 0x99},
    {TermKey::kPgDn, kExt | 0x51, kExt | 0x51, kExt | 0x76, kExt | 0xA1},
    {TermKey::kIns, kExt | 0x52, kExt | 0x52, kExt | 0x92, kExt | 0xA2},
    {TermKey::kDel, kExt | 0x53, kExt | 0x53, kExt | 0x93, kExt | 0xA3},
    {TermKey::kTab, 0x09, kExt | 0x0F, kExt | 0x94, kExt | 0xA5},
    {TermKey::kEnter, 0x0D, 0x0D, 0x0A, kExt | 0x1C},
    {TermKey::kBackspace, 0x08, 0x08, 0x7F, kExt | 0x0E},
    {TermKey::kEsc, 0x1B, 0x1B, 0x1B, kExt | 0x01},
};

// Alt with a character key: the key's scan code (US layout).
struct AltCode {
  // Letters must be in lower case: AltScanCode folds its argument before comparing, and
  // AltCharOfPcCode returns this value as it stands.
  char ch;
  uint8_t scan;
};
constexpr AltCode kAltCodes[] = {
    {'q', 0x10}, {'w', 0x11}, {'e', 0x12}, {'r', 0x13}, {'t', 0x14}, {'y', 0x15},
    {'u', 0x16}, {'i', 0x17}, {'o', 0x18}, {'p', 0x19}, {'[', 0x1A}, {']', 0x1B},
    {'a', 0x1E}, {'s', 0x1F}, {'d', 0x20}, {'f', 0x21}, {'g', 0x22}, {'h', 0x23},
    {'j', 0x24}, {'k', 0x25}, {'l', 0x26}, {';', 0x27}, {'\'', 0x28}, {'`', 0x29},
    {'\\', 0x2B}, {'z', 0x2C}, {'x', 0x2D}, {'c', 0x2E}, {'v', 0x2F}, {'b', 0x30},
    {'n', 0x31}, {'m', 0x32}, {',', 0x33}, {'.', 0x34}, {'/', 0x35},
    {'1', 0x78}, {'2', 0x79}, {'3', 0x7A}, {'4', 0x7B}, {'5', 0x7C}, {'6', 0x7D},
    {'7', 0x7E}, {'8', 0x7F}, {'9', 0x80}, {'0', 0x81}, {'-', 0x82}, {'=', 0x83},
};

using S = SequenceForm;
using K = TermKey;
// The form and the selector together are the search key, and the case of a letter counts: 'A' is
// Up after CSI but F1 in the linux console form, and 'a' is Up with Shift or Ctrl. Keep each pair
// unique, because a later duplicate would not be reached.
constexpr KeySequence kSequences[] = {
    // xterm and most others: cursor keys, Home, End; F1-F4 with modifiers
    // (CSI 1;5P); Shift-Tab.
    {S::kCsiFinal, 'A', K::kUp, 0, 0},
    {S::kCsiFinal, 'B', K::kDown, 0, 0},
    {S::kCsiFinal, 'C', K::kRight, 0, 0},
    {S::kCsiFinal, 'D', K::kLeft, 0, 0},
    {S::kCsiFinal, 'H', K::kHome, 0, 0},
    {S::kCsiFinal, 'F', K::kEnd, 0, 0},
    {S::kCsiFinal, 'P', K::kF1, 0, 0},
    {S::kCsiFinal, 'Q', K::kF2, 0, 0},
    {S::kCsiFinal, 'R', K::kF3, 0, 0},
    {S::kCsiFinal, 'S', K::kF4, 0, 0},
    {S::kCsiFinal, 'Z', K::kTab, kModShift, 0},
    // rxvt: Shift with the cursor keys.
    {S::kCsiFinal, 'a', K::kUp, kModShift, 0},
    {S::kCsiFinal, 'b', K::kDown, kModShift, 0},
    {S::kCsiFinal, 'c', K::kRight, kModShift, 0},
    {S::kCsiFinal, 'd', K::kLeft, kModShift, 0},
    // Application mode cursor keys, F1-F4 (xterm, VT100).
    {S::kSs3Final, 'A', K::kUp, 0, 0},
    {S::kSs3Final, 'B', K::kDown, 0, 0},
    {S::kSs3Final, 'C', K::kRight, 0, 0},
    {S::kSs3Final, 'D', K::kLeft, 0, 0},
    {S::kSs3Final, 'H', K::kHome, 0, 0},
    {S::kSs3Final, 'F', K::kEnd, 0, 0},
    {S::kSs3Final, 'P', K::kF1, 0, 0},
    {S::kSs3Final, 'Q', K::kF2, 0, 0},
    {S::kSs3Final, 'R', K::kF3, 0, 0},
    {S::kSs3Final, 'S', K::kF4, 0, 0},
    // rxvt: Ctrl with the cursor keys.
    {S::kSs3Final, 'a', K::kUp, kModCtrl, 0},
    {S::kSs3Final, 'b', K::kDown, kModCtrl, 0},
    {S::kSs3Final, 'c', K::kRight, kModCtrl, 0},
    {S::kSs3Final, 'd', K::kLeft, kModCtrl, 0},
    // The keypad in application mode gives its characters.
    {S::kSs3Final, 'M', K::kEnter, 0, 0},
    {S::kSs3Final, 'X', K::kChar, 0, '='},
    {S::kSs3Final, 'j', K::kChar, 0, '*'},
    {S::kSs3Final, 'k', K::kChar, 0, '+'},
    {S::kSs3Final, 'l', K::kChar, 0, ','},
    {S::kSs3Final, 'm', K::kChar, 0, '-'},
    {S::kSs3Final, 'n', K::kChar, 0, '.'},
    {S::kSs3Final, 'o', K::kChar, 0, '/'},
    {S::kSs3Final, 'p', K::kChar, 0, '0'},
    {S::kSs3Final, 'q', K::kChar, 0, '1'},
    {S::kSs3Final, 'r', K::kChar, 0, '2'},
    {S::kSs3Final, 's', K::kChar, 0, '3'},
    {S::kSs3Final, 't', K::kChar, 0, '4'},
    {S::kSs3Final, 'u', K::kChar, 0, '5'},
    {S::kSs3Final, 'v', K::kChar, 0, '6'},
    {S::kSs3Final, 'w', K::kChar, 0, '7'},
    {S::kSs3Final, 'x', K::kChar, 0, '8'},
    {S::kSs3Final, 'y', K::kChar, 0, '9'},
    // VT220 editing keys (1 and 4 are Home and End on the linux console
    // and in most emulators), rxvt's Home and End (7, 8), function keys.
    {S::kCsiNumber, 1, K::kHome, 0, 0},
    {S::kCsiNumber, 2, K::kIns, 0, 0},
    {S::kCsiNumber, 3, K::kDel, 0, 0},
    {S::kCsiNumber, 4, K::kEnd, 0, 0},
    {S::kCsiNumber, 5, K::kPgUp, 0, 0},
    {S::kCsiNumber, 6, K::kPgDn, 0, 0},
    {S::kCsiNumber, 7, K::kHome, 0, 0},
    {S::kCsiNumber, 8, K::kEnd, 0, 0},
    {S::kCsiNumber, 11, K::kF1, 0, 0},
    {S::kCsiNumber, 12, K::kF2, 0, 0},
    {S::kCsiNumber, 13, K::kF3, 0, 0},
    {S::kCsiNumber, 14, K::kF4, 0, 0},
    {S::kCsiNumber, 15, K::kF5, 0, 0},
    {S::kCsiNumber, 17, K::kF6, 0, 0},
    {S::kCsiNumber, 18, K::kF7, 0, 0},
    {S::kCsiNumber, 19, K::kF8, 0, 0},
    {S::kCsiNumber, 20, K::kF9, 0, 0},
    {S::kCsiNumber, 21, K::kF10, 0, 0},
    // 23 and 24 are F11 and F12 (xterm); rxvt sends the same for Shift-F1
    // and Shift-F2, which therefore read as F11 and F12 there. Its
    // Shift-F3 to Shift-F10 are the VT220's F13-F20.
    {S::kCsiNumber, 23, K::kF11, 0, 0},
    {S::kCsiNumber, 24, K::kF12, 0, 0},
    {S::kCsiNumber, 25, K::kF3, kModShift, 0},
    {S::kCsiNumber, 26, K::kF4, kModShift, 0},
    {S::kCsiNumber, 28, K::kF5, kModShift, 0},
    {S::kCsiNumber, 29, K::kF6, kModShift, 0},
    {S::kCsiNumber, 31, K::kF7, kModShift, 0},
    {S::kCsiNumber, 32, K::kF8, kModShift, 0},
    {S::kCsiNumber, 33, K::kF9, kModShift, 0},
    {S::kCsiNumber, 34, K::kF10, kModShift, 0},
    // linux console F1-F5.
    {S::kLinuxConsole, 'A', K::kF1, 0, 0},
    {S::kLinuxConsole, 'B', K::kF2, 0, 0},
    {S::kLinuxConsole, 'C', K::kF3, 0, 0},
    {S::kLinuxConsole, 'D', K::kF4, 0, 0},
    {S::kLinuxConsole, 'E', K::kF5, 0, 0},
};

// Only unshifted characters are listed, so 'Q' is folded to 'q' and gives 110h, while '!' or a
// space finds nothing and gives kNo.
uint16_t AltScanCode(char32_t ch) {
  if (ch >= 'A' && ch <= 'Z') ch += 'a' - 'A';
  for (const AltCode& code : kAltCodes)
    if (static_cast<char32_t>(code.ch) == ch) return kExt | code.scan;
  return kNo;
}

// Masking with 1Fh gives the control code: 'c' (63h) becomes 03h and '[' (5Bh) becomes 1Bh. '@'
// has to be taken out first, because its mask result of 0 would read as kNo.
uint16_t CtrlCode(char32_t ch) {
  if (ch == '@' || ch == '2') return kExt | 0x03;  // the PC's Ctrl-@ / Ctrl-2
  if (ch == '6') return 0x1E;
  if (ch == '-') return 0x1F;
  if (ch == ' ') return ' ';
  if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= '_')) return ch & 0x1F;
  return kNo;
}

// Both 08h and 7Fh become Backspace here, so a caller that must tell them apart has to test the
// byte before calling.
TermKey NamedKeyOfCode(char32_t ch) {
  switch (ch) {
    case 0x08:
    case 0x7F: return TermKey::kBackspace;
    case 0x09: return TermKey::kTab;
    case 0x0D: return TermKey::kEnter;
    case 0x1B: return TermKey::kEsc;
    default: return TermKey::kNone;
  }
}

}  // namespace

uint8_t ModifiersFromParameter(unsigned parameter) {
  if (parameter < 2) return 0;
  // The parameter is one more than the bit sum: 6 gives 5, which is Shift and Ctrl.
  unsigned bits = parameter - 1;
  uint8_t mods = 0;
  if (bits & 1) mods |= kModShift;
  if (bits & (2 | 8 | 32)) mods |= kModAlt;
  if (bits & 4) mods |= kModCtrl;
  return mods;
}

// The result points into the constant table, so it stays valid and must not be freed.
const KeySequence* FindKeySequence(SequenceForm form, unsigned selector) {
  for (const KeySequence& sequence : kSequences)
    if (sequence.form == form && sequence.selector == selector) return &sequence;
  return nullptr;
}

// A single column is picked, so combined modifiers are not merged: Ctrl and Shift with F1 gives
// the Ctrl code 5Eh. A key without a row, such as kNone or kChar, gives an empty PcKey.
PcKey PcKeyFor(TermKey key, uint8_t mods) {
  for (const PcCodes& codes : kPcCodes) {
    if (codes.key != key) continue;
    if (mods & kModAlt) return MakePcKey(codes.alt);
    if (mods & kModCtrl) return MakePcKey(codes.ctrl);
    if (mods & kModShift) return MakePcKey(codes.shift);
    return MakePcKey(codes.plain);
  }
  return MakePcKey(kNo);
}

PcKey PcKeyForChar(char32_t ch, uint8_t mods) {
  // This must come before the rejection of control codes below, or 0Dh and 1Bh would give nothing
  // instead of Enter and Esc.
  TermKey named = NamedKeyOfCode(ch);
  if (named != TermKey::kNone) return PcKeyFor(named, mods);
  if (ch < 0x20 || ch == 0x7F) return MakePcKey(kNo);
  if (ch < 0x80) {
    // Returns even when the character has no Alt code, so Ctrl is not tried in its place.
    if (mods & kModAlt) return MakePcKey(AltScanCode(ch));
    if (mods & kModCtrl) return MakePcKey(CtrlCode(ch));
    // Only letters change with Shift; '1' stays '1', since the shifted symbol depends on the
    // keyboard layout.
    if ((mods & kModShift) && ch >= 'a' && ch <= 'z') ch -= 'a' - 'A';
    return MakePcKey(static_cast<uint16_t>(ch));
  }
  // Modifiers play no part from here on. A negative result means that code page 437 lacks the
  // character, and the key is dropped.
  int code = UnicodeToCp437(ch);
  return MakePcKey(code < 0 ? kNo : static_cast<uint16_t>(code));
}

PcKey PcKeyForTerminalByte(uint8_t byte) {
  if (byte == 0x7F) return PcKeyFor(TermKey::kBackspace, 0);
  // The Ctrl column of Backspace holds 7Fh, so together with the line above the two codes are
  // swapped.
  if (byte == 0x08) return PcKeyFor(TermKey::kBackspace, kModCtrl);
  if (byte == 0x00) return PcKeyForChar('@', kModCtrl);
  return MakePcKey(byte);
}

PcKey PcKeyForAltByte(uint8_t byte) {
  if (byte == 0x08) return PcKeyFor(TermKey::kBackspace, kModAlt);
  TermKey named = NamedKeyOfCode(byte);
  if (named != TermKey::kNone) return PcKeyFor(named, kModAlt);
  // Maps 01h to 'a' and 1Ah to 'z'. Tab (09h) and Enter (0Dh) were caught above, so they do not
  // turn into Alt-I and Alt-M. 00h and 1Ch to 1Fh fall through to the last line and give nothing.
  if (byte >= 0x01 && byte <= 0x1A) return PcKeyForChar('a' + byte - 1, kModAlt);
  return PcKeyForChar(byte, kModAlt);
}

// On false, key and mods are left as they were, so the caller must not read them then.
bool NamedKeyOfPcCode(uint8_t code, TermKey& key, uint8_t& mods) {
  // With kExt set, the plain character cells cannot match: code 0Dh does not find Enter.
  const uint16_t wanted = kExt | code;
  // Plain first: Shift gives the cursor keys' own codes.
  for (const PcCodes& codes : kPcCodes) {
    const uint16_t columns[] = {codes.plain, codes.shift, codes.ctrl, codes.alt};
    const uint8_t columnMods[] = {0, kModShift, kModCtrl, kModAlt};
    // The column index selects the modifier: 54h is found in column 1 of the F1 row and gives F1
    // with Shift, while 48h stops at column 0 as plain Up.
    for (int i = 0; i < 4; ++i) {
      if (columns[i] != wanted) continue;
      key = codes.key;
      mods = columnMods[i];
      return true;
    }
  }
  return false;
}

// 10h gives 'q'. 0 can mean "none" because no table entry has it as its character.
char AltCharOfPcCode(uint8_t code) {
  for (const AltCode& alt : kAltCodes)
    if (alt.scan == code) return alt.ch;
  return 0;
}
