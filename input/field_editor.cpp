// The field editor's state and key handler, and the two texts a field shows.
// Nothing here draws or reads a key; input/edit_field.cpp does.
#include "input/field_editor.h"

#include <cstring>

namespace {

constexpr int kTextCapacity = 255;
constexpr int kDisplayCells = 80;

bool IsAllowed(const FieldText& allowed, uint8_t ch) {
  if (allowed.length == 0) return true;
  return std::memchr(allowed.chars, ch, allowed.length) != nullptr;
}

// Needs 0 <= index < length; at index equal to length the byte count would be -1, which size_t
// turns into a huge move.
void DeleteAt(FieldText& text, int index) {
  std::memmove(text.chars + index, text.chars + index + 1, static_cast<size_t>(text.length - index - 1));
  --text.length;
}

// A printable character: upper-cased when asked, refused outside the
// allowed set, and taken only while the cursor is inside the field. The
// capacity test only matters for a width above the text's capacity.
void TypeCharacter(FieldEditor& e, uint8_t ch) {
  // Folding comes before the allowed test, so a typed a is accepted when the set holds only A.
  if (HasOption(e.options, FieldOption::UpperCase) && ch >= 'a' && ch <= 'z') ch = static_cast<uint8_t>(ch - 'a' + 'A');
  if (!IsAllowed(e.allowed, ch)) return;
  if (e.pos >= e.width || e.pos >= kTextCapacity) return;
  FieldText& t = e.text;
  if (e.InsertMode) {
    // A full field refuses the character instead of pushing the last one out, so the move below
    // has room for one more.
    if (t.length >= e.width || t.length >= kTextCapacity) return;
    std::memmove(t.chars + e.pos + 1, t.chars + e.pos, static_cast<size_t>(t.length - e.pos));
    t.chars[e.pos] = ch;
    ++t.length;
    ++e.pos;
    return;
  }
  t.chars[e.pos] = ch;
  ++e.pos;
  // The length grows only when the cursor passes the old end: overwriting at pos 1 of ABC leaves
  // 3, typing at pos 3 makes it 4.
  if (e.pos > t.length) t.length = static_cast<uint8_t>(e.pos);
}

// The keys with a meaning; every other key leaves text and cursor alone.
void ActOnKey(FieldEditor& e, KeyCode key) {
  FieldText& t = e.text;
  switch (key) {
    case kKeyLeft:
    case kKeyCtrlS:
      if (e.pos > 0) --e.pos;
      break;
    case kKeyRight:
    case kKeyCtrlD:
      if (e.pos < t.length) ++e.pos;
      break;
    case kKeyHome:
    case kKeyCtrlA: e.pos = 0; break;
    case kKeyEnd:
    case kKeyCtrlF: e.pos = t.length; break;
    case kKeyDel:
    case kKeyCtrlG:
      if (e.pos < t.length) DeleteAt(t, e.pos);
      break;
    case kKeyBackspace:
      // Steps back first, so the index is the character before the cursor: ABC at pos 2 becomes AC
      // at pos 1.
      if (e.pos > 0) DeleteAt(t, --e.pos);
      break;
    case kKeyCtrlBackspace:
      t.length = 0;
      e.pos = 0;
      break;
    case kKeyIns: e.InsertMode = !e.InsertMode; break;
    case kKeyCtrlEnd: t.length = static_cast<uint8_t>(e.pos); break;
    case kKeyCtrlRight: e.pos = NextWordStop(t, e.pos, true); break;
    case kKeyCtrlLeft: e.pos = NextWordStop(t, e.pos, false); break;
    default:
      if (key >= 32 && key <= 126) TypeCharacter(e, static_cast<uint8_t>(key));
      break;
  }
}

bool IsExitKey(KeyCode key) {
  return key == kKeyEnter || key == kKeyEsc || key == kKeyTab || key == kKeyShiftTab || key == kKeyUp ||
         key == kKeyDown;
}

// `count` copies of `ch` appended to `display`, which stops at 80 cells.
void AppendRun(FieldDisplay& display, uint8_t ch, int count) {
  for (; count > 0 && display.length < kDisplayCells; --count) display.chars[display.length++] = ch;
}
void AppendText(FieldDisplay& display, const FieldText& text) {
  for (int i = 0; i < text.length && display.length < kDisplayCells; ++i)
    display.chars[display.length++] = text.chars[i];
}

}  // namespace

bool IsWordSeparator(uint8_t ch) {
  // strchr also finds the string's closing zero, so without the first test a 0 byte would pass as
  // a separator.
  return ch != 0 && std::strchr(WordSeparators, ch) != nullptr;
}

void BeginFieldEdit(FieldEditor& editor, const FieldText& text, const uint8_t* allowed,
                    int16_t width, FieldOptions options) {
  editor.text = text;
  if (!HasOption(options, FieldOption::KeepText)) editor.text.length = 0;
  editor.allowed.length = allowed[0];
  std::memcpy(editor.allowed.chars, allowed + 1, allowed[0]);
  editor.width = width;
  editor.options = options;
  editor.pos = 0;
  editor.InsertMode = false;
  // Measured after the emptying above, so only a kept text widens it: width 10 with 14 kept
  // characters gives 14, with 4 gives 10.
  int cells = width > editor.text.length ? width : editor.text.length;
  editor.cells = static_cast<int16_t>(cells < kDisplayCells ? cells : kDisplayCells);
}

bool FieldEditorKey(FieldEditor& editor, KeyCode key, KeyCode& exitKey) {
  ActOnKey(editor, key);
  const int length = editor.text.length;
  // The key has already acted, so length is the new one. A refused key becomes 0, and AutoExit
  // cannot fire either while the text is short.
  if (HasOption(editor.options, FieldOption::MustFill) && length < editor.width && key != kKeyEsc) key = 0;
  bool done = IsExitKey(key) || (HasOption(editor.options, FieldOption::AutoExit) && length == editor.width);
  if (done) exitKey = key;
  return done;
}

int NextWordStop(const FieldText& text, int pos, bool forward) {
  const int length = text.length;
  // The loop below steps before it tests, so a position already at the end it is heading for must
  // return here or it would leave the text.
  if (forward ? pos >= length : pos <= 0) return pos;
  // In AB CD, forward from 0 stops at 3, on the C; backward from 5 also stops at 3, and from there
  // at 0. Testing pos against 0 first keeps chars[pos - 1] in range.
  do {
    pos += forward ? 1 : -1;
  } while (pos != 0 && pos != length && !IsWordSeparator(text.chars[pos - 1]));
  return pos;
}

FieldDisplay EditingDisplay(const FieldEditor& editor, uint8_t fill) {
  FieldDisplay display;
  AppendText(display, editor.text);
  AppendRun(display, fill, editor.cells - display.length);
  return display;
}

FieldDisplay FinalDisplay(const FieldEditor& editor) {
  FieldDisplay display;
  // Negative for a text longer than the field, and AppendRun then adds nothing.
  const int pad = editor.width - editor.text.length;
  if (HasOption(editor.options, FieldOption::RightJustify)) {
    AppendRun(display, ' ', pad);
    AppendText(display, editor.text);
  } else {
    AppendText(display, editor.text);
    AppendRun(display, ' ', pad);
  }
  // With width 10, cells 14 and the text cut to 4, the padding reached 10 and these 4 blanks wipe
  // the old tail.
  AppendRun(display, ' ', editor.cells - display.length);
  return display;
}
