// Break, DTR and RTS from the keyboard, after the command prefix, seen at
// the far port of an rfc2217: line played by the test; and a break held
// when the program is ended by a signal is not left on the line.
#include <signal.h>

#include <string>

#include "tests/e2e/far_com_port.h"
#include "tests/e2e/portlux_fixture.h"

namespace {

constexpr const char* kPrefixBreak = "\x14\x02";
constexpr const char* kPrefixDtr = "\x14\x04";
constexpr const char* kPrefixRts = "\x14\x12";

class LineControlE2e : public PortluxE2e {
 protected:
  // Up to the main screen with the line open at the far port: its RTS
  // (off) has come, and DTR on unless `dtrAtOpen` is false.
  testing::AssertionResult StartOnFarPort(const std::vector<std::string>& args = {},
                                          const std::vector<std::string>& env = {}, bool dtrAtOpen = true) {
    if (!far_.Ok()) return testing::AssertionFailure() << "no listener";
    RunOptions options;
    options.com1 = far_.Mapping();
    options.env = {"PORTLUX_PREFIX=C-t"};
    options.env.insert(options.env.end(), env.begin(), env.end());
    testing::AssertionResult started = StartWith(args, options);
    if (!started) return started;
    if (testing::AssertionResult up = PassStartupDialog(); !up) return up;
    if (testing::AssertionResult open = FarSees([&] { return far_.LastRts(0) == 0; }, "the line open"); !open)
      return open;
    if (!dtrAtOpen) return testing::AssertionSuccess();
    return FarSees([&] { return far_.LastDtr(0) == 1; }, "DTR on at open");
  }
  testing::AssertionResult FarSees(const std::function<bool()>& done, const std::string& what) {
    return term_.WaitFor(
        [&] {
          far_.Poll();
          return done();
        },
        what);
  }
  FarComPort far_;
};

TEST_F(LineControlE2e, PrefixCtrlDAndCtrlRTurnDtrAndRtsOver) {
  ASSERT_TRUE(StartOnFarPort());
  EXPECT_EQ(far_.LastRts(0), 0) << "RTS stays off at open";
  term_.Type(kPrefixDtr);
  ASSERT_TRUE(FarSees([&] { return far_.LastDtr(0) == 0; }, "DTR off"));
  term_.Type(kPrefixRts);
  ASSERT_TRUE(FarSees([&] { return far_.LastRts(0) == 1; }, "RTS on"));
  term_.Type(kPrefixDtr);
  ASSERT_TRUE(FarSees([&] { return far_.LastDtr(0) == 1; }, "DTR on again"));
  EXPECT_TRUE(WaitForCount(kOutColumn, "    0")) << "the keys went to no program";
}

// --no-dtr or PORTLUX_DTR=off: DTR is never raised at open, and the
// prefix's Ctrl-D raises it.
class NoDtrE2e : public LineControlE2e, public testing::WithParamInterface<bool> {};

TEST_P(NoDtrE2e, LeavesDtrLowAtOpenUntilPrefixCtrlD) {
  const bool byOption = GetParam();
  ASSERT_TRUE(StartOnFarPort(byOption ? std::vector<std::string>{"--no-dtr"} : std::vector<std::string>{},
                             byOption ? std::vector<std::string>{} : std::vector<std::string>{"PORTLUX_DTR=off"},
                             false));
  EXPECT_EQ(far_.LastDtr(0), 0) << "DTR raised at open";
  term_.Type(kPrefixDtr);
  ASSERT_TRUE(FarSees([&] { return far_.LastDtr(0) == 1; }, "DTR on after the prefix's Ctrl-D"));
}

INSTANTIATE_TEST_SUITE_P(Settings, NoDtrE2e, testing::Bool(), [](const testing::TestParamInfo<bool>& param) {
  return std::string(param.param ? "Option" : "Variable");
});

// The break lasts 250 ms: the signal comes as soon as the far port has
// seen it begin. Whichever comes first, the far port ends with the break
// off or the connection closed.
class BreakAtSignalE2e : public LineControlE2e, public testing::WithParamInterface<int> {};

TEST_P(BreakAtSignalE2e, LeavesNoBreakOnTheLine) {
  ASSERT_TRUE(StartOnFarPort());
  term_.Type(kPrefixBreak);
  ASSERT_TRUE(FarSees([&] { return far_.LastBreak(0) == 1; }, "break on"));
  term_.Signal(GetParam());
  ASSERT_TRUE(FarSees([&] { return !far_.Connected(); }, "the connection closed"));
}

INSTANTIATE_TEST_SUITE_P(Signals, BreakAtSignalE2e, testing::Values(SIGTERM, SIGKILL),
                         [](const testing::TestParamInfo<int>& param) {
                           return std::string(param.param == SIGTERM ? "SIGTERM" : "SIGKILL");
                         });

}  // namespace
