// The Telnet and Com Port Control engine: parser, negotiation and encoder
// (see the header for the choices made).
#include "platform/host/telnet_com_port.h"

#include <cstring>

using namespace telnet;

namespace {

// Longer subnegotiations (a signature text, say) are read to their end and
// ignored: none this client acts on is near this long.
constexpr size_t kMaxSubnegotiation = 256;
// Every modem line change and delta is notified; of the line state only the
// errors and breaks, not data ready or the transmitter's state, which would
// come with every byte.
constexpr uint8_t kModemStateMask = 0xFF;
// An array and not a pointer, since the sender takes the length from sizeof, less the closing NUL.
constexpr char kClientSignature[] = "Portlux";

bool WeAccept(uint8_t option) {
  return option == kBinary || option == kSuppressGoAhead || option == kComPortOption;
}
// Narrower than WeAccept: Com Port Control is offered by this side only, so a server's own WILL
// for it is answered DONT.
bool HeMay(uint8_t option) { return option == kBinary || option == kSuppressGoAhead; }

// Any letter not listed goes out as no parity. Code 0 is not used, as it asks for the current
// setting instead of making one.
uint8_t ParityCode(char parity) {
  switch (parity) {
    case 'O': return 2;
    case 'E': return 3;
    case 'M': return 4;
    case 'S': return 5;
    default: return 1;
  }
}

// Code 0 and codes above 5 give '\0', on which ServerAnswer keeps the parity it had.
char ParityFromCode(uint8_t code) {
  static const char kParity[] = {0, 'N', 'O', 'E', 'M', 'S'};
  return code < sizeof kParity ? kParity[code] : 0;
}

}  // namespace

void TelnetComPort::Start() {
  parse_ = Parse::Data;
  sb_.clear();
  sbTooLong_ = false;
  afterCr_ = false;
  // Zero is Q::No, so every option starts switched off on both sides.
  std::memset(us_, 0, sizeof us_);
  std::memset(him_, 0, sizeof him_);
  comPort_ = ComPort::Asked;
  sentLine_.reset();
  sentOutputs_.reset();
  far_ = {};
  out_.clear();
  // WantYes marks the request as ours, so that Negotiate takes the server's agreement without
  // replying. The queue was emptied before this, or the requests would be lost.
  for (uint8_t option : {kBinary, kSuppressGoAhead}) {
    us_[option] = Q::WantYes;
    SendOption(kWill, option);
    him_[option] = Q::WantYes;
    SendOption(kDo, option);
  }
  us_[kComPortOption] = Q::WantYes;
  SendOption(kWill, kComPortOption);
}

// Only an open question is closed: an agreement already reached stands.
void TelnetComPort::GiveUpComPort() {
  // An answer that still comes is taken (us_ stays WantYes).
  if (comPort_ == ComPort::Asked) comPort_ = ComPort::Refused;
}

// Works in place because w never passes r: each step writes no more than it has read. For example,
// 41 FF FF 42 becomes 41 FF 42 and 3 is returned.
size_t TelnetComPort::Receive(uint8_t* bytes, size_t count) {
  size_t w = 0;
  size_t r = 0;
  while (r < count) {
    if (parse_ == Parse::Data && him_[kBinary] == Q::Yes) {
      // Binary data runs up to the next IAC, moved down in one piece.
      const void* iac = std::memchr(bytes + r, kIac, count - r);
      const size_t end = iac ? static_cast<size_t>(static_cast<const uint8_t*>(iac) - bytes) : count;
      // The two ranges can overlap, which memcpy does not allow.
      if (w != r) std::memmove(bytes + w, bytes + r, end - r);
      // Any binary byte ends the CR's effect, so a NUL that comes later is not dropped by mistake.
      if (end != r) afterCr_ = false;
      w += end - r;
      r = end;
      if (iac) {
        parse_ = Parse::Iac;
        ++r;
      }
      continue;
    }
    const uint8_t b = bytes[r++];
    switch (parse_) {
      case Parse::Data:
        if (b == kIac) {
          parse_ = Parse::Iac;
        } else if (afterCr_ && b == 0) {
          afterCr_ = false;  // NVT text: CR NUL is a CR alone
        } else {
          // Kept between calls, so a CR at the end of one read still drops the NUL that opens the
          // next. 0D 00 0D 0A gives 0D 0D 0A.
          afterCr_ = b == '\r';
          bytes[w++] = b;
        }
        break;
      case Parse::Iac:
        if (b == kIac) {
          bytes[w++] = kIac;
          afterCr_ = false;
          parse_ = Parse::Data;
        } else {
          Command(b);
        }
        break;
      case Parse::Verb:
        parse_ = Parse::Data;
        Negotiate(verb_, b);
        break;
      case Parse::SbOption:
        sbOption_ = b;
        sb_.clear();
        sbTooLong_ = false;
        parse_ = Parse::Sb;
        break;
      case Parse::Sb:
        if (b == kIac)
          parse_ = Parse::SbIac;
        else
          SbAppend(b);
        break;
      case Parse::SbIac:
        if (b == kIac) {
          // A doubled IAC is one FFh of the value, not the end of the subnegotiation.
          SbAppend(kIac);
          parse_ = Parse::Sb;
        } else if (b == kSe) {
          parse_ = Parse::Data;
          Subnegotiation();
        } else {
          Command(b);  // a command inside a subnegotiation cuts it short; it is dropped
        }
        break;
    }
  }
  return w;
}

// The 257th byte sets the flag, and Subnegotiation then ignores the whole message, so a value cut
// short is not acted on.
void TelnetComPort::SbAppend(uint8_t byte) {
  if (sb_.size() < kMaxSubnegotiation)
    sb_.push_back(byte);
  else
    sbTooLong_ = true;
}

// Sets the next parser state for every byte. Commands without an operand end here and leave
// nothing in the data.
void TelnetComPort::Command(uint8_t byte) {
  switch (byte) {
    case kWill:
    case kWont:
    case kDo:
    case kDont:
      verb_ = byte;
      parse_ = Parse::Verb;
      return;
    case kSb: parse_ = Parse::SbOption; return;
    default: parse_ = Parse::Data; return;  // NOP, GA, DM, BRK, ... and a stray SE
  }
}

// DO and DONT speak of what this side performs, WILL and WONT of what the server performs, so the
// verb picks the table and the pair of replies. The reply goes out only on a real change or a
// refusal.
void TelnetComPort::Negotiate(uint8_t verb, uint8_t option) {
  const bool ours = verb == kDo || verb == kDont;
  Q& q = ours ? us_[option] : him_[option];
  const bool allowed = ours ? WeAccept(option) : HeMay(option);
  const bool on = verb == kDo || verb == kWill;
  if (on) {
    if (!allowed) {
      SendOption(ours ? kWont : kDont, option);  // refused, and it stays off
    } else if (q == Q::No) {
      q = Q::Yes;
      SendOption(ours ? kWill : kDo, option);
    } else {
      q = Q::Yes;  // the answer to our own request, or a repeat: no reply
    }
  } else {
    // Only an option that was on is confirmed as off. Answering a refusal of our request, or a
    // repeat, could set off an endless exchange.
    if (q == Q::Yes) SendOption(ours ? kWont : kDont, option);
    q = Q::No;  // after our request this is a refusal, and not answered
  }
  // The rest concerns only our side of Com Port Control.
  if (!ours || option != kComPortOption) return;
  // A repeated DO does not send the settings again, but a DO after a DONT does, since comPort_ was
  // then Refused. This also takes an agreement that comes after GiveUpComPort.
  if (us_[kComPortOption] == Q::Yes && comPort_ != ComPort::Agreed)
    ComPortAgreed();
  else if (us_[kComPortOption] == Q::No)
    comPort_ = ComPort::Refused;
}

void TelnetComPort::ComPortAgreed() {
  // Must come first: SendChangedSettings and SendChangedOutputs do nothing until the state is
  // Agreed.
  comPort_ = ComPort::Agreed;
  sentLine_.reset();
  sentOutputs_.reset();
  SendByte(kSetControl, kControlNoFlowControl);
  SendChangedSettings();
  SendChangedOutputs();
  SendByte(kSetLineStateMask, kLineErrors);
  SendByte(kSetModemStateMask, kModemStateMask);
}

void TelnetComPort::Subnegotiation() {
  // The first byte is the command and the rest its value, so an empty message has nothing to act
  // on.
  if (sbOption_ != kComPortOption || sb_.empty() || sbTooLong_) return;
  ServerAnswer(sb_[0], sb_.data() + 1, sb_.size() - 1);
}

void TelnetComPort::ServerAnswer(uint8_t command, const uint8_t* value, size_t length) {
  if (command < kServerCode) return;  // only the server's codes come this way
  // An answer without a value reads as 0, which the range checks below turn down, so the earlier
  // setting stays.
  const uint8_t v = length ? value[0] : 0;
  switch (command - kServerCode) {
    case kSignature:
      // An empty signature from the server asks for ours.
      if (length == 0)
        SendComPort(kSignature, reinterpret_cast<const uint8_t*>(kClientSignature),
                    sizeof kClientSignature - 1);
      return;
    case kSetBaudRate:
      // The rate comes high byte first: 00 00 25 80 is 9600. A shorter value is ignored.
      if (length >= 4)
        far_.baud = uint32_t{value[0]} << 24 | uint32_t{value[1]} << 16 | uint32_t{value[2]} << 8 | value[3];
      return;
    case kSetDataSize:
      if (v >= 5 && v <= 8) far_.dataBits = v;
      return;
    case kSetParity:
      if (char p = ParityFromCode(v)) far_.parity = p;
      return;
    case kSetStopSize:
      if (v >= 1 && v <= 3) far_.stopBits = v;
      return;
    // Errors add up until Start clears them; bits outside the mask are dropped.
    case kNotifyLineState: far_.lineErrors |= v & kLineErrors; return;
    case kNotifyModemState:
      // An empty notification would otherwise read as all modem lines off.
      if (length == 0) return;
      far_.modemKnown = true;
      far_.modemState = v;
      return;
    // Only noted: SendData goes on queueing, so the caller has to look at far().suspended itself.
    case kFlowControlSuspend: far_.suspended = true; return;
    case kFlowControlResume: far_.suspended = false; return;
    default: return;  // SET-CONTROL and mask answers, PURGE-DATA: nothing to keep
  }
}

// Encodes by the state at the time of the call; bytes already queued are not changed when BINARY
// is agreed later. 0D FF goes out as 0D 00 FF FF before that and as 0D FF FF after.
void TelnetComPort::SendData(const uint8_t* bytes, size_t count) {
  const bool binary = us_[kBinary] == Q::Yes;
  // The 8 spare bytes cover a few doubled ones; with more, the vector just grows.
  out_.reserve(out_.size() + count + 8);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t b = bytes[i];
    out_.push_back(b);
    if (b == kIac)
      out_.push_back(kIac);
    else if (b == '\r' && !binary)
      out_.push_back(0);
  }
}

// May be called before the server has agreed: the value is kept, and ComPortAgreed sends it.
void TelnetComPort::SetLine(const LineSettings& settings) {
  wantedLine_ = settings;
  SendChangedSettings();
}

void TelnetComPort::SetModemOutputs(const ModemOutputs& outputs) {
  wantedOutputs_ = outputs;
  SendChangedOutputs();
}

void TelnetComPort::SendChangedSettings() {
  if (comPort_ != ComPort::Agreed || !wantedLine_) return;
  const LineSettings& w = *wantedLine_;
  // Null when nothing has been sent on this agreement, and then every setting counts as changed.
  const LineSettings* s = sentLine_ ? &*sentLine_ : nullptr;
  if (!s || s->baud != w.baud) {
    // High byte first: 115200 goes out as 00 01 C2 00. SendComPort doubles any FFh among the
    // bytes.
    const uint8_t baud[4] = {static_cast<uint8_t>(w.baud >> 24), static_cast<uint8_t>(w.baud >> 16),
                             static_cast<uint8_t>(w.baud >> 8), static_cast<uint8_t>(w.baud)};
    SendComPort(kSetBaudRate, baud, sizeof baud);
  }
  if (!s || s->dataBits != w.dataBits) SendByte(kSetDataSize, w.dataBits);
  if (!s || s->parity != w.parity) SendByte(kSetParity, ParityCode(w.parity));
  // Only 1 or 2 is ever sent, and anything but 2 goes out as 1.
  if (!s || s->stopBits != w.stopBits) SendByte(kSetStopSize, w.stopBits == 2 ? 2 : 1);
  // Records what was queued, not what the server took; its answers go to far_.
  sentLine_ = w;
}

void TelnetComPort::SendChangedOutputs() {
  if (comPort_ != ComPort::Agreed) return;
  const ModemOutputs& w = wantedOutputs_;
  // DTR and RTS are both sent the first time, even when off, as the far port's own state is not
  // known.
  if (!sentOutputs_ || sentOutputs_->dtr != w.dtr)
    SendByte(kSetControl, w.dtr ? kControlDtrOn : kControlDtrOff);
  if (!sentOutputs_ || sentOutputs_->rts != w.rts)
    SendByte(kSetControl, w.rts ? kControlRtsOn : kControlRtsOff);
  // A far port starts without a break: only a change is sent.
  if (sentOutputs_ ? sentOutputs_->brk != w.brk : w.brk)
    SendByte(kSetControl, w.brk ? kControlBreakOn : kControlBreakOff);
  sentOutputs_ = w;
}

void TelnetComPort::SendOption(uint8_t verb, uint8_t option) {
  out_.insert(out_.end(), {kIac, verb, option});
}

// Only the value is searched for FFh, as the command codes are all small. RTS on, for example, is
// FF FA 2C 05 0B FF F0.
void TelnetComPort::SendComPort(uint8_t command, const uint8_t* value, size_t length) {
  out_.insert(out_.end(), {kIac, kSb, kComPortOption, command});
  for (size_t i = 0; i < length; ++i) {
    out_.push_back(value[i]);
    if (value[i] == kIac) out_.push_back(kIac);
  }
  out_.insert(out_.end(), {kIac, kSe});
}

void TelnetComPort::Sent(size_t count) {
  // The limit keeps the end of the erased range inside the queue if count is larger than what is
  // there.
  out_.erase(out_.begin(), out_.begin() + static_cast<std::ptrdiff_t>(std::min(count, out_.size())));
}

// The upper four bits of the MSR in rising order: CTS, DSR, RI, DCD. The change bits below them
// are left out. Before the first notification all four read false, and only modemKnown tells that
// apart from lines that are off.
ModemInputs TelnetComPort::FarModemInputs() const {
  const uint8_t m = far_.modemState;
  return {(m & 0x10) != 0, (m & 0x20) != 0, (m & 0x40) != 0, (m & 0x80) != 0};
}

std::string FarPortText(const FarPort& far) {
  std::string s = far.baud ? std::to_string(far.baud) : "?";
  s += ' ';
  s += far.dataBits ? static_cast<char>('0' + far.dataBits) : '?';
  s += far.parity ? far.parity : '?';
  s += far.stopBits == 3 ? "1.5" : far.stopBits ? std::string(1, static_cast<char>('0' + far.stopBits)) : "?";
  return s;
}

// Names come in the table's order, so 0Ah gives "overrun, framing error". Zero gives an empty
// string.
std::string LineErrorText(uint8_t lineErrors) {
  static const struct {
    uint8_t bit;
    const char* name;
  } kNames[] = {{kLineOverrun, "overrun"},
                {kLineParity, "parity error"},
                {kLineFraming, "framing error"},
                {kLineBreak, "break"}};
  std::string s;
  for (const auto& n : kNames) {
    if (!(lineErrors & n.bit)) continue;
    if (!s.empty()) s += ", ";
    s += n.name;
  }
  return s;
}
