// The host status row follows the line's state whenever it changes, not
// only when something wakes the program: a TCP line whose server comes back
// is shown connected as soon as it is, with nothing received.
#include <string>

#include "tests/e2e/portlux_fixture.h"
#include "tests/support/loopback_listener.h"

namespace {

constexpr int kStatusRow = 26;

TEST_F(PortluxE2e, StatusRowShowsALineConnectedAsSoonAsItIs) {
  // Nothing listens on the port until the line has been refused.
  LoopbackListener server(0, LoopbackListener::Listening::Later);
  ASSERT_TRUE(server.Ok());
  RunOptions options;
  options.com1 = server.Mapping();
  ASSERT_TRUE(StartToMainScreen(options));
  auto rowHas = [&](const std::string& text) {
    return term_.WaitFor(
        [&] { return term_.ScreenText(kStatusRow).find(text) != std::string::npos; },
        "\"" + text + "\" on the status row");
  };
  ASSERT_TRUE(rowHas(" not connected: Connection refused"));

  // The next try connects; nothing is ever sent, so nothing but the
  // change of state can bring the row up to date.
  ASSERT_TRUE(server.Listen());
  EXPECT_TRUE(rowHas(" 1200 8N1 DTR connected"));
}

}  // namespace
