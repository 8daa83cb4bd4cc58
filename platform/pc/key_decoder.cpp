// Terminal input to PC key bytes.
//
// Bytes that cannot be a key by themselves (ESC, which may begin a
// sequence, and the bytes of an unfinished UTF-8 character) wait in
// `pending` until they complete a key or until kEscTimeoutMicros after the
// first of them. What a complete sequence means is looked up in
// key_sequences.cpp; this file only parses.
//
// Decisions, for the next engineer:
// - ESC then a printable or control byte is Alt with that key (00h + its
//   Alt code); Alt with a key the PC has no Alt code for gives nothing;
//   ESC then a non-ASCII character gives the character alone.
// - ESC ESC then a sequence is Alt with the sequence's key (rxvt's Alt-Up is
//   ESC ESC [ A); ESC ESC alone is Alt-Esc.
// - A complete sequence that is no key (mouse reports, focus events, paste
//   brackets, answers to queries) is dropped whole. One broken by a byte that
//   cannot be part of it (a control byte, ESC) is dropped up to that byte,
//   which then counts as typed.
// - A sequence cut short by the timeout: ESC [ and ESC O alone are Alt-[ and
//   Alt-O (that is what the user typed); longer fragments are dropped, never
//   delivered as loose bytes (a stray Esc would end the program).
// - UTF-8 characters give their code page 437 byte, or nothing. A byte that
//   is not part of UTF-8 text (a lead byte followed by a byte that cannot
//   continue it or by nothing until the timeout, a byte that leads nothing)
//   is read as a key with the meta bit (8-bit Alt) set: Alt with its low
//   seven bits. Malformed characters (overlong forms, surrogates) are
//   dropped.
#include "platform/pc/key_decoder.h"

#include <cstring>

#include "platform/pc/key_sequences.h"

namespace {

constexpr uint8_t kEsc = 0x1B;

struct Sink {
  uint8_t* out;
  size_t length;
  void Put(const PcKey& key) {
    for (uint8_t i = 0; i < key.length; ++i) out[length++] = key.bytes[i];
  }
};

// How far a sequence body (what follows ESC [ or ESC O) goes.
enum class Scan { kNeedMore, kComplete, kBroken };
struct ScanResult {
  Scan scan;
  size_t length;  // complete: the body with its final byte; broken: the body before the bad byte
};

bool IsFinal(uint8_t b) { return b >= 0x40 && b <= 0x7E; }
bool IsParameterOrIntermediate(uint8_t b) { return b >= 0x20 && b <= 0x3F; }
bool IsDigit(uint8_t b) { return b >= '0' && b <= '9'; }

ScanResult ScanCsi(const uint8_t* body, size_t n) {
  if (n > 0 && body[0] == '[') {  // linux console: ESC [ [ letter
    if (n < 2) return {Scan::kNeedMore, 0};
    return IsFinal(body[1]) ? ScanResult{Scan::kComplete, 2} : ScanResult{Scan::kBroken, 1};
  }
  bool digitsOnly = true;
  for (size_t i = 0; i < n; ++i) {
    uint8_t b = body[i];
    if (IsFinal(b)) return {Scan::kComplete, i + 1};
    // rxvt's Shift forms end in '$' (CSI 2$ is Shift-Ins).
    if (b == '$' && i > 0 && digitsOnly) return {Scan::kComplete, i + 1};
    if (!IsParameterOrIntermediate(b)) return {Scan::kBroken, i};
    digitsOnly = digitsOnly && IsDigit(b);
  }
  return {Scan::kNeedMore, 0};
}

ScanResult ScanSs3(const uint8_t* body, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (IsFinal(body[i])) return {Scan::kComplete, i + 1};
    if (!IsParameterOrIntermediate(body[i])) return {Scan::kBroken, i};
  }
  return {Scan::kNeedMore, 0};
}

// Numeric parameters separated by ';'; of a parameter with ':' parts only
// the first counts (kitty's alternate key codes). Missing ones are 0.
struct Parameters {
  unsigned value[4];
  size_t count;
  bool valid;  // digits, ';' and ':' only
};

Parameters ParseParameters(const uint8_t* p, size_t n) {
  Parameters params{{0, 0, 0, 0}, n > 0 ? 1u : 0u, true};
  size_t index = 0;  // of the parameter being read; past 3 they are ignored
  bool inSubParameter = false;
  for (size_t i = 0; i < n; ++i) {
    uint8_t b = p[i];
    if (b == ';') {
      ++index;
      if (index < 4) params.count = index + 1;
      inSubParameter = false;
    } else if (b == ':') {
      inSubParameter = true;
    } else if (IsDigit(b)) {
      if (index < 4 && !inSubParameter && params.value[index] < 100000)
        params.value[index] = params.value[index] * 10 + (b - '0');
    } else {
      params.valid = false;
    }
  }
  return params;
}

PcKey NoKey() { return {{0, 0}, 0}; }

PcKey KeyOfSequence(const KeySequence* sequence, uint8_t mods) {
  if (!sequence) return NoKey();
  mods |= sequence->mods;
  if (sequence->key == TermKey::kChar) return PcKeyForChar(sequence->ch, mods);
  return PcKeyFor(sequence->key, mods);
}

// A complete CSI body: parameters and the final byte.
PcKey DecodeCsi(const uint8_t* body, size_t length, uint8_t mods) {
  uint8_t final = body[length - 1];
  if (body[0] == '[') return KeyOfSequence(FindKeySequence(SequenceForm::kLinuxConsole, body[1]), mods);
  Parameters params = ParseParameters(body, length - 1);
  if (!params.valid) return NoKey();  // private markers, intermediates: not keys
  const unsigned* v = params.value;
  switch (final) {
    case '~':
      if (v[0] == 27 && params.count >= 3)  // xterm modifyOtherKeys: CSI 27;mods;code~
        return PcKeyForChar(v[2], mods | ModifiersFromParameter(v[1]));
      return KeyOfSequence(FindKeySequence(SequenceForm::kCsiNumber, v[0]), mods | ModifiersFromParameter(v[1]));
    case '$':  // rxvt: Shift, Ctrl, Ctrl-Shift with the numbered keys
      return KeyOfSequence(FindKeySequence(SequenceForm::kCsiNumber, v[0]), mods | kModShift);
    case '^':
      if (params.count == 0) return NoKey();
      return KeyOfSequence(FindKeySequence(SequenceForm::kCsiNumber, v[0]), mods | kModCtrl);
    case '@':
      if (params.count == 0) return NoKey();
      return KeyOfSequence(FindKeySequence(SequenceForm::kCsiNumber, v[0]), mods | kModCtrl | kModShift);
    case 'u':  // CSI u: CSI code;mods u
      if (v[0] == 0) return NoKey();
      return PcKeyForChar(v[0], mods | ModifiersFromParameter(v[1]));
    default:
      return KeyOfSequence(FindKeySequence(SequenceForm::kCsiFinal, final), mods | ModifiersFromParameter(v[1]));
  }
}

// A complete SS3 body: an optional modifier parameter (ESC O 5 A in older
// emulators) and the final byte.
PcKey DecodeSs3(const uint8_t* body, size_t length, uint8_t mods) {
  Parameters params = ParseParameters(body, length - 1);
  if (!params.valid) return NoKey();
  unsigned modifier = params.count ? params.value[params.count - 1] : 0;
  return KeyOfSequence(FindKeySequence(SequenceForm::kSs3Final, body[length - 1]),
                       mods | ModifiersFromParameter(modifier));
}

// A CSI or SS3 sequence whose introducer ('[' or 'O') is p[intro]. Returns
// the bytes consumed, 0 while it needs more.
size_t ParseSequence(const uint8_t* p, size_t n, size_t intro, uint8_t mods, bool timedOut, Sink& sink) {
  const uint8_t* body = p + intro + 1;
  size_t bodyLength = n - intro - 1;
  bool csi = p[intro] == '[';
  ScanResult r = csi ? ScanCsi(body, bodyLength) : ScanSs3(body, bodyLength);
  switch (r.scan) {
    case Scan::kNeedMore:
      if (!timedOut) return 0;
      if (intro == 1 && bodyLength == 0) sink.Put(PcKeyForAltByte(p[1]));  // Alt-[ or Alt-O
      return n;
    case Scan::kBroken:
      return intro + 1 + r.length;
    case Scan::kComplete:
      sink.Put(csi ? DecodeCsi(body, r.length, mods) : DecodeSs3(body, r.length, mods));
      return intro + 1 + r.length;
  }
  return n;
}

// How many bytes a UTF-8 character with this lead has, 0 for a byte that
// cannot lead one.
size_t Utf8Length(uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Whether `b` may follow `lead` at position `index` (no overlong forms, no
// surrogates, nothing past U+10FFFF).
bool ValidContinuation(uint8_t lead, size_t index, uint8_t b) {
  uint8_t low = 0x80, high = 0xBF;
  if (index == 1) {
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  }
  return b >= low && b <= high;
}

bool IsContinuation(uint8_t b) { return b >= 0x80 && b <= 0xBF; }

size_t ParseUtf8(const uint8_t* p, size_t n, bool timedOut, Sink& sink) {
  uint8_t lead = p[0];
  size_t need = Utf8Length(lead);
  PcKey meta = PcKeyForAltByte(lead & 0x7F);
  if (need == 0) {
    sink.Put(meta);
    return 1;
  }
  for (size_t i = 1; i < n && i < need; ++i) {
    if (ValidContinuation(lead, i, p[i])) continue;
    if (!IsContinuation(p[i])) {  // a meta key, then another key
      sink.Put(meta);
      return i;
    }
    // Overlong forms and surrogates are malformed text, not keys: the
    // character's bytes are dropped.
    size_t end = i;
    while (end < n && end < need && IsContinuation(p[end])) ++end;
    if (end < need && end == n && !timedOut) return 0;
    return end;
  }
  if (n < need) {
    if (!timedOut) return 0;
    sink.Put(meta);
    return n;
  }
  char32_t ch = lead & (0x7F >> need);
  for (size_t i = 1; i < need; ++i) ch = (ch << 6) | (p[i] & 0x3F);
  sink.Put(PcKeyForChar(ch, 0));
  return need;
}

// Decodes the key at the start of p[0..n). Returns the bytes it took, or 0
// when it needs more (never 0 when `timedOut`).
size_t ParseOne(const uint8_t* p, size_t n, bool timedOut, Sink& sink) {
  if (p[0] >= 0x80) return ParseUtf8(p, n, timedOut, sink);
  if (p[0] != kEsc) {
    sink.Put(PcKeyForTerminalByte(p[0]));
    return 1;
  }
  if (n == 1) {
    if (!timedOut) return 0;
    sink.Put(PcKeyFor(TermKey::kEsc, 0));
    return 1;
  }
  uint8_t next = p[1];
  if (next == '[' || next == 'O') return ParseSequence(p, n, 1, 0, timedOut, sink);
  if (next == kEsc) {
    if (n == 2) {
      if (!timedOut) return 0;
      sink.Put(PcKeyFor(TermKey::kEsc, kModAlt));
      return 2;
    }
    if (p[2] == '[' || p[2] == 'O') return ParseSequence(p, n, 2, kModAlt, timedOut, sink);
    sink.Put(PcKeyFor(TermKey::kEsc, kModAlt));
    return 2;
  }
  if (next >= 0x80) return 1;  // Alt on a non-ASCII character: the character alone
  sink.Put(PcKeyForAltByte(next));
  return 2;
}

void Consume(KeyDecoder& d, size_t count) {
  std::memmove(d.pending, d.pending + count, d.pendingLength - count);
  d.pendingLength -= count;
}

// Decodes what is pending as far as it goes; with `timedOut`, all of it.
void Resolve(KeyDecoder& d, bool timedOut, Sink& sink) {
  while (d.pendingLength > 0) {
    size_t used = ParseOne(d.pending, d.pendingLength, timedOut, sink);
    if (used == 0) return;
    Consume(d, used);
  }
}

// A sequence longer than the pending buffer (no key is): keep its
// introducer and mark it with an intermediate byte, so that it ends as an
// unknown sequence and is dropped whole when its final byte comes.
void TruncateLongSequence(KeyDecoder& d) {
  size_t intro = d.pendingLength > 2 && d.pending[1] == kEsc ? 2 : 1;
  d.pending[intro + 1] = ' ';
  d.pendingLength = intro + 2;
}

}  // namespace

void KeyDecoderReset(KeyDecoder& decoder) {
  decoder.pendingLength = 0;
  decoder.pendingSince = 0;
}

size_t KeyDecoderFeed(KeyDecoder& decoder, const uint8_t* bytes, size_t count, uint64_t nowMicros,
                      uint8_t* out) {
  Sink sink{out, 0};
  if (decoder.pendingLength > 0 && nowMicros >= decoder.pendingSince + kEscTimeoutMicros)
    Resolve(decoder, true, sink);
  for (size_t i = 0; i < count; ++i) {
    uint8_t b = bytes[i];
    if (decoder.pendingLength == 0) {
      if (b < 0x80 && b != kEsc) {
        sink.Put(PcKeyForTerminalByte(b));
        continue;
      }
      decoder.pendingSince = nowMicros;
    }
    if (decoder.pendingLength == sizeof decoder.pending) TruncateLongSequence(decoder);
    decoder.pending[decoder.pendingLength++] = b;
    Resolve(decoder, false, sink);
    // What is left began with this byte: its timeout runs from now.
    if (decoder.pendingLength == 1) decoder.pendingSince = nowMicros;
  }
  return sink.length;
}

size_t KeyDecoderTick(KeyDecoder& decoder, uint64_t nowMicros, uint8_t* out) {
  Sink sink{out, 0};
  if (decoder.pendingLength > 0 && nowMicros >= decoder.pendingSince + kEscTimeoutMicros)
    Resolve(decoder, true, sink);
  return sink.length;
}

uint64_t KeyDecoderDeadline(const KeyDecoder& decoder) {
  return decoder.pendingLength > 0 ? decoder.pendingSince + kEscTimeoutMicros : UINT64_MAX;
}
