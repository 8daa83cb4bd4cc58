// A remote serial port over Telnet with the Com Port Control option
// (RFC 2217), for serial servers such as ser2net with telnet(rfc2217): the
// line format and DTR and RTS that the UART is programmed with reach the far
// port, and its modem lines come back to the MSR. The connection is the tcp:
// line's (tcp_connection.h: lookups off the loop, retries); the protocol is
// telnet_com_port.h's, fed from the socket in place.
//
// Each connection starts with the negotiation. Until the server has agreed
// to COM-PORT-OPTION or refused it (or has not answered it in
// kComPortAnswerMicros), the connection is half-open: what the program sends
// goes nowhere, as on a line with nothing connected. Agreed, every setting
// and the modem outputs go to the far port; a reconnection sends them again.
// Refused, the line carries bytes as plain Telnet and the status row says so.
//
// The engine's queue holds what the socket did not take (negotiation
// answers, settings, encoded data). Data is taken from the program only
// while that queue is empty, so it never holds more than one write's worth,
// and the loop waits for POLLOUT only while it holds something.
#include <sys/socket.h>

#include "platform/host/host_settings.h"
#include "platform/host/line_backends.h"
#include "platform/host/line_texts.h"
#include "platform/host/stream_connection.h"
#include "platform/host/telnet_com_port.h"

namespace {

class Rfc2217Line : public LineBackend {
 public:
  Rfc2217Line(const LineMapping& m, uint64_t retryMicros, uint64_t answerMicros, NameResolver resolver,
              const LineClock& clock)
      : name_(PortName(m.index)), text_(m.text), fixedSpeed_(m.fixedSpeed), answerMicros_(answerMicros),
        connection_({.host = m.host, .port = m.port}, retryMicros, std::move(resolver), clock), answerTimer_(clock) {}

  void Acquire() override {
    connection_.Open();
    NoticeNewConnection();
  }
  void Release() override {
    connection_.Close();
    answerTimer_.Clear();
  }

  void ApplySettings(const LineSettings& s) override {
    settings_ = s;
    LineSettings far = s;
    if (fixedSpeed_) far.baud = fixedSpeed_;
    engine_.SetLine(far);
    Flush();
  }
  void SetModemOutputs(const ModemOutputs& m) override {
    outputs_ = m;
    engine_.SetModemOutputs(m);
    Flush();
  }
  ModemInputs ModemStatus() const override {
    return connection_.Connected() ? engine_.FarModemInputs() : ModemInputs{};
  }

  size_t Read(uint8_t* buffer, size_t capacity) override {
    // Telnet commands alone are no data: read on until data or nothing.
    while (connection_.Connected()) {
      const size_t n = connection_.Receive(buffer, capacity);
      if (n == 0) return 0;
      const size_t data = engine_.Receive(buffer, n);
      NoticeAnswer();
      Flush();
      if (data) return data;
    }
    return 0;
  }

  size_t Write(const uint8_t* bytes, size_t count) override {
    if (!connection_.Connected() || engine_.comPort() == TelnetComPort::ComPort::Asked)
      return count;  // nothing connected yet: the bytes go nowhere
    if (count == 0 || engine_.far().suspended) return 0;
    Flush();
    if (!engine_.Queued().empty()) return 0;
    engine_.SendData(bytes, count);
    Flush();
    return count;
  }

  size_t OutputQueued() override {
    return connection_.Connected() ? connection_.OutputQueued() + engine_.Queued().size() : 0;
  }

  bool TimedByHardware() const override { return false; }
  uint32_t FixedSpeed() const override { return fixedSpeed_; }

  void AddPollFds(std::vector<pollfd>& fds, bool wantInput, bool wantOutput) override {
    // Output interest for the UART's bytes only while the server lets us send.
    const bool output = !engine_.Queued().empty() || (wantOutput && !engine_.far().suspended);
    connection_.AddPollFds(fds, static_cast<short>((wantInput ? POLLIN : 0) | (output ? POLLOUT : 0)));
  }

  void Service() override {
    connection_.Service();
    NoticeNewConnection();
    if (answerTimer_.Due()) {
      answerTimer_.Clear();
      engine_.GiveUpComPort();
    }
    Flush();
  }

  uint64_t NextTimerMicros() const override {
    return std::min(connection_.NextTimerMicros(), answerTimer_.MicrosLeft());
  }

  std::string Status() const override {
    std::string s = name_ + " " + text_ + " ";
    if (!connection_.Connected()) return s + connection_.StateText();
    switch (engine_.comPort()) {
      case TelnetComPort::ComPort::Asked: return s + "connected, asking for com port control";
      case TelnetComPort::ComPort::Refused: return s + "connected as plain Telnet: " + kRefused + DroppedText();
      case TelnetComPort::ComPort::Agreed: break;
    }
    const FarPort& far = engine_.far();
    s += FormatLineState(fixedSpeed_ ? fixedSpeed_ : settings_.baud, settings_, outputs_);
    s += " connected, far " + FarPortText(far);
    if (far.lineErrors) s += " saw " + LineErrorText(far.lineErrors);
    if (far.suspended) s += ", holding: server full";
    return s + DroppedText();
  }

  std::string Problem() const override {
    if (!connection_.Reason().empty()) return text_ + ": " + connection_.Reason();
    if (connection_.Connected() && engine_.comPort() == TelnetComPort::ComPort::Refused)
      return text_ + ": " + kRefused + ", used as a plain Telnet line";
    return "";
  }

  // DTR off and a break cleared at the far port where it is under our
  // control, then the socket closed; send and close are async-signal-safe.
  void EmergencyRelease() noexcept override {
    static const uint8_t kDtrOff[] = {telnet::kIac, telnet::kSb, telnet::kComPortOption, telnet::kSetControl,
                                      telnet::kControlDtrOff, telnet::kIac, telnet::kSe};
    static const uint8_t kBreakOff[] = {telnet::kIac, telnet::kSb, telnet::kComPortOption, telnet::kSetControl,
                                        telnet::kControlBreakOff, telnet::kIac, telnet::kSe};
    if (connection_.Connected() && engine_.comPort() == TelnetComPort::ComPort::Agreed) {
      if (outputs_.brk) connection_.Send(kBreakOff, sizeof kBreakOff);
      if (outputs_.dtr) connection_.Send(kDtrOff, sizeof kDtrOff);
    }
    connection_.EmergencyClose();
  }

 private:
  static constexpr const char* kRefused = "the server refused com port control";

  // A connection just made starts the protocol afresh, wanted settings kept.
  void NoticeNewConnection() {
    if (connection_.Connections() == seenConnections_) return;
    seenConnections_ = connection_.Connections();
    engine_.Start();
    answerTimer_.Arm(answerMicros_);
    Flush();
  }

  void NoticeAnswer() {
    if (engine_.comPort() != TelnetComPort::ComPort::Asked) answerTimer_.Clear();
  }

  // Sends what the engine queued, as far as the socket takes it.
  void Flush() {
    if (!connection_.Connected()) return;
    const std::vector<uint8_t>& queued = engine_.Queued();
    if (queued.empty()) return;
    engine_.Sent(connection_.Send(queued.data(), queued.size()));
  }

  std::string name_;
  std::string text_;
  uint32_t fixedSpeed_;
  uint64_t answerMicros_;
  StreamConnection connection_;
  TelnetComPort engine_;
  uint64_t seenConnections_ = 0;
  RetryTimer answerTimer_;  // while the server has not answered the offer
  LineSettings settings_;
  ModemOutputs outputs_;
};

}  // namespace

std::unique_ptr<LineBackend> CreateRfc2217Line(const LineMapping& mapping, uint64_t retryMicros,
                                               uint64_t answerMicros, NameResolver resolver,
                                               const LineClock& clock) {
  if (!resolver) resolver = SystemNameResolver(CurrentHostSettings().testNameserver);
  return std::make_unique<Rfc2217Line>(mapping, retryMicros, answerMicros, std::move(resolver), clock);
}
