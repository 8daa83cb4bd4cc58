// A raw TCP connection, for a remote serial server (ser2net in raw mode and
// the like): the bytes pass as they are, the line format and modem lines go
// nowhere. Connected while the program has the port open; a connection that
// fails or is lost is tried again (tcp_connection.h), and meanwhile the line
// has nothing connected.
#include "platform/host/host_settings.h"
#include "platform/host/line_backends.h"
#include "platform/host/line_texts.h"
#include "platform/host/stream_connection.h"

namespace {

class TcpLine : public LineBackend {
 public:
  TcpLine(const LineMapping& m, uint64_t retryMicros, NameResolver resolver, const LineClock& clock)
      : name_(PortName(m.index)), text_(m.text), fixedSpeed_(m.fixedSpeed),
        connection_({.host = m.host, .port = m.port}, retryMicros, std::move(resolver), clock) {}

  void Acquire() override { connection_.Open(); }
  void Release() override { connection_.Close(); }

  void ApplySettings(const LineSettings& s) override { settings_ = s; }
  void SetModemOutputs(const ModemOutputs& m) override { outputs_ = m; }
  ModemInputs ModemStatus() const override { return {}; }

  size_t Read(uint8_t* buffer, size_t capacity) override { return connection_.Receive(buffer, capacity); }
  size_t Write(const uint8_t* bytes, size_t count) override { return connection_.Send(bytes, count); }
  size_t OutputQueued() override { return connection_.OutputQueued(); }

  bool TimedByHardware() const override { return false; }
  uint32_t FixedSpeed() const override { return fixedSpeed_; }

  void AddPollFds(std::vector<pollfd>& fds, bool wantInput, bool wantOutput) override {
    // Always there once connected, for POLLHUP: a closed connection wakes the loop.
    connection_.AddPollFds(fds, static_cast<short>((wantInput ? POLLIN : 0) | (wantOutput ? POLLOUT : 0)));
  }
  void Service() override { connection_.Service(); }
  uint64_t NextTimerMicros() const override { return connection_.NextTimerMicros(); }

  std::string Status() const override {
    std::string s = name_ + " " + text_ + " ";
    if (!connection_.Connected()) return s + connection_.StateText();
    uint32_t speed = fixedSpeed_ ? fixedSpeed_ : settings_.baud;
    return s + FormatLineState(speed, settings_, outputs_) + " connected" + DroppedText();
  }

  std::string Problem() const override {
    return connection_.Reason().empty() ? "" : text_ + ": " + connection_.Reason();
  }

  void EmergencyRelease() noexcept override { connection_.EmergencyClose(); }

 private:
  std::string name_;
  std::string text_;
  uint32_t fixedSpeed_;
  StreamConnection connection_;
  LineSettings settings_;
  ModemOutputs outputs_;
};

}  // namespace

std::unique_ptr<LineBackend> CreateTcpLine(const LineMapping& mapping, uint64_t retryMicros,
                                           NameResolver resolver, const LineClock& clock) {
  if (!resolver) resolver = SystemNameResolver(CurrentHostSettings().testNameserver);
  return std::make_unique<TcpLine>(mapping, retryMicros, std::move(resolver), clock);
}
