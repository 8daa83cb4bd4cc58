// The loopback plug and the line with nothing connected.
#include <gtest/gtest.h>

#include "platform/host/line_factory.h"
#include "tests/host/line_test_support.h"

namespace {

using line_test::ReadLine;

// Exercises the plug and the unconnected line through CreateLineBackend, whose index 0 is reported
// as COM1 and 1 as COM2. Each test acquires its line before using it, then checks what a sender,
// the event loop and the status row see. A mapping that cannot be parsed ends up as the same
// unconnected line, with the reason added.
TEST(LoopbackLine, WhatIsSentComesBack) {
  auto line = CreateLineBackend(0, "loopback");
  line->Acquire();
  EXPECT_EQ(line->Write(reinterpret_cast<const uint8_t*>("echo"), 4), 4u);
  std::vector<pollfd> fds;
  line->AddPollFds(fds, true, false);
  ASSERT_EQ(fds.size(), 1u);
  EXPECT_EQ(poll(fds.data(), fds.size(), 0), 1) << "the loop must wake for looped bytes";
  EXPECT_EQ(ReadLine(*line, 4), "echo");
  EXPECT_FALSE(line->TimedByHardware());

  // Left unread on purpose: the Read after the reopening returns 0 only if the queued bytes are
  // dropped.
  line->Write(reinterpret_cast<const uint8_t*>("lost"), 4);
  line->Release();
  line->Acquire();
  uint8_t buffer[8];
  EXPECT_EQ(line->Read(buffer, sizeof buffer), 0u) << "bytes survived a closed port";
}

TEST(LoopbackLine, ThePlugTiesTheModemLines) {
  auto line = CreateLineBackend(1, "loopback");
  line->Acquire();
  line->SetModemOutputs({true, false});
  // DTR, the first output, raises the second and fourth inputs; RTS raises only the first.
  EXPECT_EQ(line->ModemStatus(), (ModemInputs{false, true, false, true}));
  line->SetModemOutputs({false, true});
  EXPECT_EQ(line->ModemStatus(), (ModemInputs{true, false, false, false}));
  EXPECT_EQ(line->Status(), "COM2 loopback 1200 8N1 RTS");
}

TEST(NoneLine, TakesEverythingAndGivesNothing) {
  auto line = CreateLineBackend(0, "none");
  line->Acquire();
  uint8_t bytes[3] = {1, 2, 3};
  EXPECT_EQ(line->Write(bytes, 3), 3u);
  EXPECT_EQ(line->Read(bytes, 3), 0u);
  EXPECT_EQ(line->Problem(), "");
  EXPECT_EQ(line->Status(), "COM1 none");
  std::vector<pollfd> fds;
  line->AddPollFds(fds, true, true);
  EXPECT_TRUE(fds.empty());
  EXPECT_EQ(line->NextTimerMicros(), UINT64_MAX);
}

TEST(NoneLine, AMalformedMappingIsNoLineThatSaysWhy) {
  auto line = CreateLineBackend(0, "tcp:host:");
  line->Acquire();
  EXPECT_EQ(line->Problem(), "PORTLUX_COM1=tcp:host: needs a port number");
  EXPECT_EQ(line->Status(), "COM1 none (PORTLUX_COM1=tcp:host: needs a port number)");
  uint8_t byte = 0;
  // The byte still counts as taken, so a sender is not held up by a bad mapping.
  EXPECT_EQ(line->Write(&byte, 1), 1u);
}

}  // namespace
