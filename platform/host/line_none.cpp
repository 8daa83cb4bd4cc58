// A line with nothing connected: sends go nowhere, nothing arrives. Also
// the line of a mapping that could not be understood, which says why.
#include "platform/host/line_backends.h"
#include "platform/host/line_texts.h"

namespace {

class NoneLine : public LineBackend {
 public:
  explicit NoneLine(const LineMapping& m) : name_(PortName(m.index)), problem_(m.problem) {}

  void Acquire() override {}
  void Release() override {}
  void ApplySettings(const LineSettings&) override {}
  void SetModemOutputs(const ModemOutputs&) override {}
  ModemInputs ModemStatus() const override { return {}; }
  size_t Read(uint8_t*, size_t) override { return 0; }
  size_t Write(const uint8_t*, size_t count) override { return count; }
  size_t OutputQueued() override { return 0; }
  bool TimedByHardware() const override { return false; }
  void AddPollFds(std::vector<pollfd>&, bool, bool) override {}
  void Service() override {}
  std::string Status() const override {
    return problem_.empty() ? name_ + " none" : name_ + " none (" + problem_ + ")";
  }
  std::string Problem() const override { return problem_; }

 private:
  std::string name_;
  std::string problem_;
};

}  // namespace

std::unique_ptr<LineBackend> CreateNoneLine(const LineMapping& mapping) {
  return std::make_unique<NoneLine>(mapping);
}
