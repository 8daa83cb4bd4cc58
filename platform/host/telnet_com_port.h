// The client side of Telnet (RFC 854/855) with the Com Port Control option
// (RFC 2217), as a byte-in, byte-out engine with no I/O of its own: the
// rfc2217 line feeds it what the server sent and sends what it queues.
//
// Choices, for the next engineer:
// - Options: BINARY both ways and SUPPRESS-GO-AHEAD both ways are asked for
//   and accepted; COM-PORT-OPTION (44) is offered (WILL) and accepted when
//   the server asks (DO). Every other option is refused (DONT/WONT). The
//   negotiation follows RFC 1143's rule that an option already in the asked
//   state is not answered, so two sides that both ask never loop.
// - IAC (FFh) is doubled in data and in subnegotiation values on the way out
//   and undoubled on the way in. The parser keeps its state between calls,
//   so a command or subnegotiation split anywhere across reads is whole.
// - Until BINARY is agreed in a direction, that direction is NVT text: CR
//   goes out as CR NUL, and a NUL after CR coming in is dropped.
// - The line format and the modem outputs are wanted values: kept always,
//   sent once the server has agreed to COM-PORT-OPTION (all of them then,
//   with no flow control and the notification masks), and afterwards only
//   what changed. A fresh connection starts with Start() and sends it all
//   again.
// - What the server reports (its answers, codes + 100, and its
//   notifications) is kept in FarPort: the settings it has, its modem lines
//   (the MSR's own bit layout), the line errors it saw, and whether it asked
//   us to hold our data (FLOWCONTROL-SUSPEND).
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/pc/line_backend.h"

namespace telnet {

enum : uint8_t {
  kSe = 240, kNop = 241, kSb = 250, kWill = 251, kWont = 252, kDo = 253, kDont = 254, kIac = 255
};
enum : uint8_t { kBinary = 0, kEcho = 1, kSuppressGoAhead = 3, kComPortOption = 44 };

// Com Port Control commands, client to server; the server answers with the
// same code + kServerCode.
enum : uint8_t {
  kSignature = 0, kSetBaudRate = 1, kSetDataSize = 2, kSetParity = 3, kSetStopSize = 4,
  kSetControl = 5, kNotifyLineState = 6, kNotifyModemState = 7, kFlowControlSuspend = 8,
  kFlowControlResume = 9, kSetLineStateMask = 10, kSetModemStateMask = 11, kPurgeData = 12
};
constexpr uint8_t kServerCode = 100;
// SET-CONTROL values.
enum : uint8_t {
  kControlNoFlowControl = 1, kControlBreakOn = 5, kControlBreakOff = 6, kControlDtrOn = 8,
  kControlDtrOff = 9, kControlRtsOn = 11, kControlRtsOff = 12
};
// NOTIFY-LINESTATE bits: the errors and the break the far UART saw.
enum : uint8_t { kLineOverrun = 0x02, kLineParity = 0x04, kLineFraming = 0x08, kLineBreak = 0x10 };
constexpr uint8_t kLineErrors = kLineOverrun | kLineParity | kLineFraming | kLineBreak;

}  // namespace telnet

// What the server said about its port. Zero (or '\0') where it has not said.
struct FarPort {
  uint32_t baud = 0;
  uint8_t dataBits = 0;
  char parity = 0;       // 'N', 'O', 'E', 'M', 'S'
  uint8_t stopBits = 0;  // 1, 2, or 3 for 1.5
  bool modemKnown = false;
  uint8_t modemState = 0;  // NOTIFY-MODEMSTATE: the MSR's bits
  uint8_t lineErrors = 0;  // telnet::kLine* seen since the connection began
  bool suspended = false;  // FLOWCONTROL-SUSPEND until FLOWCONTROL-RESUME
};

class TelnetComPort {
 public:
  enum class ComPort { Asked, Agreed, Refused };

  // A new connection: all state forgotten but the wanted settings, and the
  // opening negotiation queued.
  void Start();
  // The server did not answer the offer: the line is plain Telnet.
  void GiveUpComPort();

  // Bytes from the server, parsed in place: the data bytes among them are
  // moved to the front of `bytes`; returns how many. Answers are queued.
  size_t Receive(uint8_t* bytes, size_t count);
  // Data for the far port, encoded onto the queue.
  void SendData(const uint8_t* bytes, size_t count);

  // The line format (baud already the one to send) and modem outputs the
  // far port is to have.
  void SetLine(const LineSettings& settings);
  void SetModemOutputs(const ModemOutputs& outputs);

  // Bytes to send to the server, in order; the caller drops what it sent.
  const std::vector<uint8_t>& Queued() const { return out_; }
  void Sent(size_t count);

  ComPort comPort() const { return comPort_; }
  const FarPort& far() const { return far_; }
  // The far port's modem lines as the UART's MSR reads them.
  ModemInputs FarModemInputs() const;

 private:
  enum class Parse { Data, Iac, Verb, SbOption, Sb, SbIac };
  // One side of an option (RFC 1143 without the "want no" states: this
  // client never turns an option off by itself).
  enum class Q : uint8_t { No, Yes, WantYes };

  void SbAppend(uint8_t byte);
  void Command(uint8_t byte);
  void Negotiate(uint8_t verb, uint8_t option);
  void Subnegotiation();
  void ServerAnswer(uint8_t command, const uint8_t* value, size_t length);
  void ComPortAgreed();
  void SendOption(uint8_t verb, uint8_t option);
  void SendComPort(uint8_t command, const uint8_t* value, size_t length);
  void SendByte(uint8_t command, uint8_t value) { SendComPort(command, &value, 1); }
  void SendChangedSettings();
  void SendChangedOutputs();

  Parse parse_ = Parse::Data;
  uint8_t verb_ = 0;
  uint8_t sbOption_ = 0;
  std::vector<uint8_t> sb_;  // the subnegotiation being read, IAC undoubled
  bool sbTooLong_ = false;
  bool afterCr_ = false;     // incoming NVT text: the last data byte was CR

  Q us_[256] = {};   // options this side performs (WILL/WONT)
  Q him_[256] = {};  // options the server performs (DO/DONT)
  ComPort comPort_ = ComPort::Asked;

  std::optional<LineSettings> wantedLine_;  // none until the program programs the UART
  ModemOutputs wantedOutputs_;
  std::optional<LineSettings> sentLine_;
  std::optional<ModemOutputs> sentOutputs_;

  FarPort far_;
  std::vector<uint8_t> out_;
};

// "9600 8N2" from what the server reported, '?' for what it has not.
std::string FarPortText(const FarPort& far);
// "overrun, framing error" for the line errors the far port reported.
std::string LineErrorText(uint8_t lineErrors);
