// The command prefix between the key decoder and the key queue (see the
// header). A wait begins with the prefix's key byte and ends with the next
// key or at its deadline; the Alt code of a letter or digit comes from the
// decoder's own table (PcKeyForChar with Alt), so a prefixed key and a key
// typed with Alt are the same key.
#include "platform/pc/command_prefix.h"

#include "platform/pc/key_sequences.h"

namespace {

bool IsLetterOrDigit(uint8_t key) {
  return (key >= 'a' && key <= 'z') || (key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9');
}

void TimeOut(CommandPrefix& p, uint64_t now) {
  if (p.waiting && now >= p.waitingSince + kPrefixTimeoutMicros) p.waiting = false;
}

// The key that ends a wait: its Alt key, the prefix's own byte, a host
// command, or nothing.
size_t KeyAfterPrefix(CommandPrefix& p, uint8_t key, uint8_t* out) {
  if (key == p.key) {
    out[0] = key;
    return 1;
  }
  switch (key) {
    case 0x02: ++p.breaks; return 0;      // Ctrl-B
    case 0x04: ++p.dtrToggles; return 0;  // Ctrl-D
    case 0x12: ++p.rtsToggles; return 0;  // Ctrl-R
    default: break;
  }
  if (!IsLetterOrDigit(key)) return 0;  // Esc and the rest: nothing
  const PcKey alt = PcKeyForChar(key, kModAlt);
  for (uint8_t i = 0; i < alt.length; ++i) out[i] = alt.bytes[i];
  return alt.length;
}

}  // namespace

void CommandPrefixReset(CommandPrefix& prefix, char letter) {
  if (letter >= 'A' && letter <= 'Z') letter = static_cast<char>(letter - 'A' + 'a');
  const bool valid = letter >= 'a' && letter <= 'z';
  prefix = CommandPrefix{};
  prefix.letter = valid ? letter : 0;
  // What the decoder gives for the Ctrl letter's byte: Ctrl-H (08h) is
  // the PC's Ctrl-Backspace, 7Fh; the others are their control byte.
  if (valid) prefix.key = PcKeyForTerminalByte(static_cast<uint8_t>(letter & 0x1F)).bytes[0];
}

size_t CommandPrefixFeed(CommandPrefix& prefix, const uint8_t* keys, size_t count, uint64_t nowMicros,
                         uint8_t* out) {
  size_t length = 0;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t key = keys[i];
    TimeOut(prefix, nowMicros);
    if (prefix.inExtended) {  // the code of an extended key
      prefix.inExtended = false;
      if (prefix.waiting) {
        prefix.waiting = false;
        continue;
      }
      out[length++] = 0x00;
      out[length++] = key;
      continue;
    }
    if (key == 0x00) {  // held until its code comes, so that the pair stays whole
      prefix.inExtended = true;
      continue;
    }
    if (prefix.waiting) {
      prefix.waiting = false;
      length += KeyAfterPrefix(prefix, key, out + length);
    } else if (prefix.letter != 0 && key == prefix.key) {
      prefix.waiting = true;
      prefix.waitingSince = nowMicros;
    } else {
      out[length++] = key;
    }
  }
  return length;
}

void CommandPrefixTick(CommandPrefix& prefix, uint64_t nowMicros) { TimeOut(prefix, nowMicros); }

uint64_t CommandPrefixDeadline(const CommandPrefix& prefix) {
  return prefix.waiting ? prefix.waitingSince + kPrefixTimeoutMicros : UINT64_MAX;
}

char CommandPrefixLetterOf(std::string_view text) {
  if (text.size() != 3 || (text[0] != 'C' && text[0] != 'c') || text[1] != '-') return 0;
  const char letter = text[2];
  if (letter >= 'a' && letter <= 'z') return letter;
  if (letter >= 'A' && letter <= 'Z') return static_cast<char>(letter - 'A' + 'a');
  return 0;
}

std::string CommandPrefixName(const CommandPrefix& prefix) {
  if (prefix.letter == 0) return "";
  return std::string("Ctrl-") + static_cast<char>(prefix.letter - 'a' + 'A');
}

std::string CommandPrefixStatus(const CommandPrefix& prefix) {
  if (prefix.letter == 0) return "";
  // "Ctrl-T-" as a key sequence that waits for its next key is shown in
  // editors' echo areas.
  if (prefix.waiting) return CommandPrefixName(prefix) + "- (a letter or digit; Esc cancels)";
  return CommandPrefixName(prefix) + ": Alt-key prefix";
}
