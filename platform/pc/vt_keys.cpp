// The vt forms of the PC keys (see the header). A PC extended code is read
// back into its key and modifier through the key decoder's own tables
// (key_sequences.h), so the two modes always agree on which key is which,
// and written as xterm writes that key.
#include "platform/pc/vt_keys.h"

#include "platform/pc/key_sequences.h"
#include "platform/pc/keyboard.h"

namespace {

constexpr uint8_t kEsc = 0x1B;

// A form built from line bytes: 00h goes as an extended key, which the
// program sends as its code; every other byte, Esc included, as a typed key.
struct Form {
  VtForm form{};
  void Key(uint8_t b) { form.bytes[form.length++] = b; }
  void Line(uint8_t b) {
    if (b == 0x00) Key(kExtendedKey);
    Key(b);
  }
  void Text(const char* text) {
    while (*text) Line(static_cast<uint8_t>(*text++));
  }
  void PcKey(uint8_t code) {
    Key(kExtendedKey);
    Key(code);
  }
};

// What xterm sends for a key with a sequence: CSI and a final letter (SS3
// for F1-F4 without a modifier), or CSI, a number and '~'.
struct XtermKey {
  TermKey key;
  char final;      // 0: a numbered key
  uint8_t number;  // the number before '~'
  bool ss3WhenPlain;
};
constexpr XtermKey kXtermKeys[] = {
    {TermKey::kUp, 'A', 0, false},    {TermKey::kDown, 'B', 0, false},
    {TermKey::kRight, 'C', 0, false}, {TermKey::kLeft, 'D', 0, false},
    {TermKey::kHome, 'H', 0, false},  {TermKey::kEnd, 'F', 0, false},
    {TermKey::kF1, 'P', 0, true},     {TermKey::kF2, 'Q', 0, true},
    {TermKey::kF3, 'R', 0, true},     {TermKey::kF4, 'S', 0, true},
    {TermKey::kIns, 0, 2, false},     {TermKey::kDel, 0, 3, false},
    {TermKey::kPgUp, 0, 5, false},    {TermKey::kPgDn, 0, 6, false},
    {TermKey::kF5, 0, 15, false},     {TermKey::kF6, 0, 17, false},
    {TermKey::kF7, 0, 18, false},     {TermKey::kF8, 0, 19, false},
    {TermKey::kF9, 0, 20, false},     {TermKey::kF10, 0, 21, false},
    {TermKey::kF11, 0, 23, false},    {TermKey::kF12, 0, 24, false},
};

// xterm's modifier parameter.
uint8_t ModifierDigit(uint8_t mods) {
  int m = 1;
  if (mods & kModShift) m += 1;
  if (mods & kModAlt) m += 2;
  if (mods & kModCtrl) m += 4;
  return static_cast<uint8_t>('0' + m);
}

bool SequenceKey(Form& f, TermKey key, uint8_t mods) {
  for (const XtermKey& x : kXtermKeys) {
    if (x.key != key) continue;
    if (mods == 0 && x.ss3WhenPlain) {
      f.Text("\x1bO");
      f.Line(static_cast<uint8_t>(x.final));
      return true;
    }
    f.Text("\x1b[");
    if (x.final == 0) {
      if (x.number >= 10) f.Line(static_cast<uint8_t>('0' + x.number / 10));
      f.Line(static_cast<uint8_t>('0' + x.number % 10));
    } else if (mods != 0) {
      f.Line('1');
    }
    if (mods != 0) {
      f.Line(';');
      f.Line(ModifierDigit(mods));
    }
    f.Line(static_cast<uint8_t>(x.final == 0 ? '~' : x.final));
    return true;
  }
  return false;
}

// Tab, Enter, Backspace and Esc with the modifiers that give them a PC
// extended code (their other forms are character bytes).
bool ControlKey(Form& f, TermKey key, uint8_t mods) {
  const bool alt = mods & kModAlt;
  switch (key) {
    case TermKey::kTab:
      f.Text((mods & kModShift) ? "\x1b[Z" : alt ? "\x1b\t" : "\t");  // Ctrl-Tab: xterm sends Tab
      return true;
    case TermKey::kEnter: f.Text(alt ? "\x1b\r" : "\r"); return true;
    case TermKey::kBackspace: f.Text(alt ? "\x1b\x7f" : "\x7f"); return true;
    case TermKey::kEsc:
      f.Line(kEsc);
      if (alt) f.Line(kEsc);
      return true;
    default: return false;
  }
}

// A key of the decoder's table: cursor, editing and function keys, and the
// modified Tab, Enter, Backspace and Esc.
bool NamedKey(Form& f, uint8_t code) {
  TermKey key;
  uint8_t mods;
  return NamedKeyOfPcCode(code, key, mods) && (SequenceKey(f, key, mods) || ControlKey(f, key, mods));
}

void ExtendedKey(Form& f, uint8_t code) {
  if (IsCommandCode(code)) {
    f.PcKey(code);
  } else if (code == kScanAltQ) {
    f.PcKey(code);  // the program's Esc (EscGoesToTheLine)
  } else if (code == kScanCtrlAt) {
    f.Line(static_cast<uint8_t>(0x00));
  } else if (const char ch = AltCharOfPcCode(code)) {
    f.Line(kEsc);
    f.Line(static_cast<uint8_t>(ch));
  } else if (!NamedKey(f, code)) {
    f.PcKey(code);  // no key a terminal gives: as in the PC mode
  }
}

}  // namespace

bool IsCommandCode(uint8_t code) {
  static constexpr uint8_t kCommandCodes[] = {kScanAltE, kScanAltT, kScanAltI, kScanAltP,
                                              kScanAltD, kScanAltF, kScanAltG, kScanAltH,
                                              kScanAltX, kScanAltC, kScanAltM};
  if (code >= kScanAlt1 && code <= kScanAlt0) return true;
  for (uint8_t command : kCommandCodes)
    if (command == code) return true;
  return false;
}

VtForm VtFormOf(const uint8_t* key, size_t length) {
  Form f;
  if (length >= 2 && key[0] == kExtendedKey) {
    ExtendedKey(f, key[1]);
    return f.form;
  }
  switch (key[0]) {
    case kKeyBackspace: f.Line(static_cast<uint8_t>(kKeyCtrlBackspace)); break;
    case kKeyCtrlBackspace: f.Line(static_cast<uint8_t>(kKeyBackspace)); break;
    default: f.Line(key[0]); break;  // Esc too: to the line
  }
  return f.form;
}
