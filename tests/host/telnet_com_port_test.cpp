// The Telnet and Com Port Control engine on its own: what it queues for the
// server, what it makes of what the server sends, fed whole and in pieces.
#include "platform/host/telnet_com_port.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace telnet;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Sb(std::initializer_list<uint8_t> body) {
  Bytes b = {kIac, kSb, kComPortOption};
  b.insert(b.end(), body);
  b.insert(b.end(), {kIac, kSe});
  return b;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

std::string Hex(const Bytes& bytes) {
  std::string s;
  char buffer[4];
  for (uint8_t b : bytes) {
    std::snprintf(buffer, sizeof buffer, "%02X ", b);
    s += buffer;
  }
  return s;
}

// The server's side of the negotiation: it agrees to everything asked.
const Bytes kServerAgrees = {kIac, kWill, kBinary, kIac, kDo, kBinary, kIac, kWill, kSuppressGoAhead,
                             kIac, kDo, kSuppressGoAhead, kIac, kDo, kComPortOption};

class TelnetComPortTest : public testing::Test {
 protected:
  void SetUp() override { engine.Start(); }

  // Feeds `bytes` and returns the data found in them.
  Bytes Feed(Bytes bytes) {
    bytes.resize(engine.Receive(bytes.data(), bytes.size()));
    return bytes;
  }
  // What the engine queued since the last call.
  Bytes Taken() {
    Bytes queued = engine.Queued();
    engine.Sent(queued.size());
    return queued;
  }
  // Agreed on all options, with the opening and the agreement's settings
  // taken off the queue.
  void Agree() {
    EXPECT_TRUE(Feed(kServerAgrees).empty());
    ASSERT_EQ(engine.comPort(), TelnetComPort::ComPort::Agreed);
    Taken();
  }

  TelnetComPort engine;
};

TEST_F(TelnetComPortTest, OpensByAskingForBinaryGoAheadSuppressionAndComPortControl) {
  EXPECT_EQ(Hex(Taken()), Hex({kIac, kWill, kBinary, kIac, kDo, kBinary, kIac, kWill, kSuppressGoAhead,
                               kIac, kDo, kSuppressGoAhead, kIac, kWill, kComPortOption}));
  EXPECT_EQ(engine.comPort(), TelnetComPort::ComPort::Asked);
  // The server's agreement answers our requests: nothing goes back but the
  // settings, which wait for it.
  engine.SetLine({9600, 7, 'E', 2});
  EXPECT_TRUE(Taken().empty()) << "settings sent before the server agreed";
  EXPECT_TRUE(Feed(kServerAgrees).empty());
  EXPECT_EQ(engine.comPort(), TelnetComPort::ComPort::Agreed);
  EXPECT_EQ(Hex(Taken()), Hex(Cat({Sb({kSetControl, kControlNoFlowControl}),
                                   Sb({kSetBaudRate, 0x00, 0x00, 0x25, 0x80}), Sb({kSetDataSize, 7}),
                                   Sb({kSetParity, 3}), Sb({kSetStopSize, 2}),
                                   Sb({kSetControl, kControlDtrOff}), Sb({kSetControl, kControlRtsOff}),
                                   Sb({kSetLineStateMask, kLineErrors}), Sb({kSetModemStateMask, kIac, kIac})})));
}

TEST_F(TelnetComPortTest, OptionsOtherThanTheThreeAreRefusedAndNoAnswerLoops) {
  struct Case {
    Bytes from;
    Bytes answer;
  };
  const Case cases[] = {
      {{kIac, kDo, 24}, {kIac, kWont, 24}},        // terminal type: refused
      {{kIac, kWill, kEcho}, {kIac, kDont, kEcho}},  // the server's echo: refused
      {{kIac, kDo, kEcho}, {kIac, kWont, kEcho}},
      {{kIac, kWill, kComPortOption}, {kIac, kDont, kComPortOption}},  // it is the client's option
      {{kIac, kDont, 24}, {}},                     // already off: no answer
      {{kIac, kWont, kEcho}, {}},
      {{kIac, kDo, kBinary}, {}},                  // the answer to our request
      {{kIac, kDo, kBinary}, {}},                  // a repeat of it (ser2net sends one)
      {{kIac, kWill, kSuppressGoAhead}, {}},
      {{kIac, kDont, kBinary}, {kIac, kWont, kBinary}},  // turned off: confirmed once
      {{kIac, kDont, kBinary}, {}},
      {{kIac, kDo, kBinary}, {kIac, kWill, kBinary}},    // and on again at the server's asking
      {{kIac, kNop}, {}},
  };
  Taken();
  for (const Case& c : cases) {
    SCOPED_TRACE(Hex(c.from));
    EXPECT_TRUE(Feed(c.from).empty());
    EXPECT_EQ(Hex(Taken()), Hex(c.answer));
  }
}

TEST_F(TelnetComPortTest, IacIsDoubledInDataBothWays) {
  Agree();
  Bytes all(256);
  for (int i = 0; i < 256; ++i) all[i] = static_cast<uint8_t>(i);
  engine.SendData(all.data(), all.size());
  Bytes sent = Taken();
  ASSERT_EQ(sent.size(), 257u) << "FFh, and it alone, is doubled; CR goes as it is in binary";
  EXPECT_EQ(Hex(Bytes(sent.end() - 3, sent.end())), "FE FF FF ");
  // The same encoding from the server is the bytes again, whole or a byte
  // at a time.
  EXPECT_EQ(Feed(sent), all);
  Bytes bytewise;
  for (uint8_t b : sent) {
    Bytes one = Feed({b});
    bytewise.insert(bytewise.end(), one.begin(), one.end());
  }
  EXPECT_EQ(bytewise, all);
}

TEST_F(TelnetComPortTest, WithoutBinaryCrIsCrNulBothWays) {
  EXPECT_TRUE(Feed({kIac, kWont, kBinary, kIac, kDont, kBinary, kIac, kDo, kComPortOption}).empty());
  Taken();
  const Bytes text = {'a', '\r', '\n', '\r', 0xFF};
  engine.SendData(text.data(), text.size());
  EXPECT_EQ(Hex(Taken()), Hex({'a', '\r', 0, '\n', '\r', 0, 0xFF, 0xFF}));
  EXPECT_EQ(Hex(Feed({'a', '\r', 0, '\r', '\n', 0, 0xFF, 0xFF})), Hex({'a', '\r', '\r', '\n', 0, 0xFF}));
}

// A stream with data, replies, notifications and IACs inside values, split
// in two at every byte boundary: each way gives the same data and state.
TEST_F(TelnetComPortTest, CommandsAndSubnegotiationsSplitAnywhereAreWhole) {
  const Bytes stream = Cat({{'a', kIac, kIac},
                            Sb({kServerCode + kSetBaudRate, 0x00, 0x01, kIac, kIac, kIac, kIac}),
                            {'b'},
                            Sb({kServerCode + kNotifyModemState, 0xB1}),
                            {kIac, kDo, 24},
                            Sb({kServerCode + kSetStopSize, 2}),
                            {kIac, kIac, 'c'}});
  const Bytes wantData = {'a', 0xFF, 'b', 0xFF, 'c'};
  for (size_t split = 0; split <= stream.size(); ++split) {
    SCOPED_TRACE(split);
    engine.Start();
    Agree();
    Bytes data = Feed(Bytes(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(split)));
    Bytes rest = Feed(Bytes(stream.begin() + static_cast<std::ptrdiff_t>(split), stream.end()));
    data.insert(data.end(), rest.begin(), rest.end());
    EXPECT_EQ(Hex(data), Hex(wantData));
    EXPECT_EQ(engine.far().baud, 0x0001FFFFu);
    EXPECT_EQ(engine.far().stopBits, 2);
    EXPECT_EQ(engine.far().modemState, 0xB1);
    EXPECT_EQ(Hex(Taken()), Hex({kIac, kWont, 24}));
  }
}

TEST_F(TelnetComPortTest, TheServersAnswerToEachSettingIsKept) {
  struct Case {
    Bytes answer;
    const char* far;
  };
  const Case cases[] = {
      {Sb({kServerCode + kSetBaudRate, 0x00, 0x00, 0x25, 0x80}), "9600 ???"},
      {Sb({kServerCode + kSetBaudRate, 0x00, 0x01, 0xC2, 0x00}), "115200 ???"},
      {Sb({kServerCode + kSetDataSize, 7}), "115200 7??"},
      {Sb({kServerCode + kSetDataSize, 9}), "115200 7??"},  // no such size: ignored
      {Sb({kServerCode + kSetParity, 1}), "115200 7N?"},
      {Sb({kServerCode + kSetParity, 2}), "115200 7O?"},
      {Sb({kServerCode + kSetParity, 3}), "115200 7E?"},
      {Sb({kServerCode + kSetParity, 4}), "115200 7M?"},
      {Sb({kServerCode + kSetParity, 5}), "115200 7S?"},
      {Sb({kServerCode + kSetStopSize, 1}), "115200 7S1"},
      {Sb({kServerCode + kSetStopSize, 3}), "115200 7S1.5"},
      {Sb({kServerCode + kSetStopSize, 2}), "115200 7S2"},
      {Sb({kSetDataSize, 5}), "115200 7S2"},  // a client code from the server: ignored
      {Sb({kServerCode + kSetControl, kControlDtrOn}), "115200 7S2"},
  };
  Agree();
  EXPECT_EQ(FarPortText(engine.far()), "? ???");
  for (const Case& c : cases) {
    SCOPED_TRACE(Hex(c.answer));
    EXPECT_TRUE(Feed(c.answer).empty());
    EXPECT_EQ(FarPortText(engine.far()), c.far);
  }
  EXPECT_TRUE(Taken().empty());
}

TEST_F(TelnetComPortTest, EachChangeIsSentOnceAndAReconnectionSendsItAll) {
  struct Step {
    LineSettings line;
    ModemOutputs outputs;
    Bytes sent;
  };
  const Step steps[] = {
      {{1200, 8, 'N', 1}, {true, true},
       Cat({Sb({kSetBaudRate, 0, 0, 0x04, 0xB0}), Sb({kSetDataSize, 8}), Sb({kSetParity, 1}),
            Sb({kSetStopSize, 1}), Sb({kSetControl, kControlDtrOn}), Sb({kSetControl, kControlRtsOn})})},
      {{1200, 8, 'N', 1}, {true, true}, {}},
      {{9600, 8, 'N', 1}, {true, true}, Sb({kSetBaudRate, 0, 0, 0x25, 0x80})},
      {{9600, 7, 'O', 2}, {true, true}, Cat({Sb({kSetDataSize, 7}), Sb({kSetParity, 2}), Sb({kSetStopSize, 2})})},
      {{9600, 7, 'M', 2}, {true, true}, Sb({kSetParity, 4})},
      {{9600, 7, 'S', 2}, {true, true}, Sb({kSetParity, 5})},
      {{9600, 7, 'E', 2}, {false, true}, Cat({Sb({kSetParity, 3}), Sb({kSetControl, kControlDtrOff})})},
      {{9600, 7, 'E', 2}, {false, false}, Sb({kSetControl, kControlRtsOff})},
      {{9600, 7, 'E', 2}, {false, false, true}, Sb({kSetControl, kControlBreakOn})},
      {{9600, 7, 'E', 2}, {false, false, false}, Sb({kSetControl, kControlBreakOff})},
      // A baud rate with FFh in it: doubled inside the subnegotiation.
      {{255, 7, 'E', 2}, {false, false}, Sb({kSetBaudRate, 0, 0, 0, kIac, kIac})},
  };
  Agree();
  for (const Step& s : steps) {
    SCOPED_TRACE(s.line.baud);
    engine.SetLine(s.line);
    engine.SetModemOutputs(s.outputs);
    EXPECT_EQ(Hex(Taken()), Hex(s.sent));
  }
  // A new connection: everything again once the server agrees.
  engine.Start();
  Taken();
  Feed(kServerAgrees);
  EXPECT_EQ(Hex(Taken()), Hex(Cat({Sb({kSetControl, kControlNoFlowControl}),
                                   Sb({kSetBaudRate, 0, 0, 0, kIac, kIac}), Sb({kSetDataSize, 7}),
                                   Sb({kSetParity, 3}), Sb({kSetStopSize, 2}),
                                   Sb({kSetControl, kControlDtrOff}), Sb({kSetControl, kControlRtsOff}),
                                   Sb({kSetLineStateMask, kLineErrors}), Sb({kSetModemStateMask, kIac, kIac})})));
}

TEST_F(TelnetComPortTest, ARefusalMakesAPlainTelnetLineThatSendsNoSettings) {
  engine.SetLine({9600, 8, 'N', 1});
  Taken();
  EXPECT_TRUE(Feed({kIac, kDont, kComPortOption}).empty());
  EXPECT_EQ(engine.comPort(), TelnetComPort::ComPort::Refused);
  engine.SetLine({19200, 8, 'N', 1});
  engine.SetModemOutputs({true, true});
  EXPECT_TRUE(Taken().empty());
  // A server that says nothing at all is given up on the same way, and an
  // agreement that still comes is taken.
  engine.Start();
  engine.GiveUpComPort();
  EXPECT_EQ(engine.comPort(), TelnetComPort::ComPort::Refused);
  Feed({kIac, kDo, kComPortOption});
  EXPECT_EQ(engine.comPort(), TelnetComPort::ComPort::Agreed);
}

TEST_F(TelnetComPortTest, NotificationsGiveTheFarModemLinesLineErrorsAndFlowControl) {
  Agree();
  EXPECT_FALSE(engine.far().modemKnown);
  struct Case {
    Bytes from;
    ModemInputs inputs;  // cts, dsr, ri, dcd
    const char* lineErrors;
    bool suspended;
  };
  const Case cases[] = {
      {Sb({kServerCode + kNotifyModemState, 0x11}), {true, false, false, false}, "", false},
      {Sb({kServerCode + kNotifyModemState, 0xB2}), {true, true, false, true}, "", false},
      {Sb({kServerCode + kNotifyModemState, 0x44}), {false, false, true, false}, "", false},
      {Sb({kServerCode + kNotifyLineState, 0x61}), {false, false, true, false}, "", false},  // no errors
      {Sb({kServerCode + kNotifyLineState, 0x0A}), {false, false, true, false}, "overrun, framing error", false},
      {Sb({kServerCode + kNotifyLineState, 0x14}), {false, false, true, false},
       "overrun, parity error, framing error, break", false},
      {Sb({kServerCode + kFlowControlSuspend}), {false, false, true, false},
       "overrun, parity error, framing error, break", true},
      {Sb({kServerCode + kFlowControlResume}), {false, false, true, false},
       "overrun, parity error, framing error, break", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Hex(c.from));
    EXPECT_TRUE(Feed(c.from).empty());
    EXPECT_TRUE(engine.far().modemKnown);
    EXPECT_EQ(engine.FarModemInputs(), c.inputs);
    EXPECT_EQ(LineErrorText(engine.far().lineErrors), c.lineErrors);
    EXPECT_EQ(engine.far().suspended, c.suspended);
  }
}

TEST_F(TelnetComPortTest, MalformedInputIsDroppedWithoutLosingTheStream) {
  Agree();
  Bytes longSb = {kIac, kSb, kComPortOption, kServerCode + kSetDataSize};
  longSb.insert(longSb.end(), 1000, 7);
  longSb.insert(longSb.end(), {kIac, kSe, 'x'});
  EXPECT_EQ(Hex(Feed(longSb)), Hex({'x'}));
  EXPECT_EQ(engine.far().dataBits, 0) << "an oversized subnegotiation is ignored";
  // A command inside a subnegotiation ends it; the command is still obeyed.
  EXPECT_EQ(Hex(Feed({kIac, kSb, kComPortOption, kServerCode + kSetDataSize, 7, kIac, kDo, 24, 'y'})),
            Hex({'y'}));
  EXPECT_EQ(engine.far().dataBits, 0);
  EXPECT_EQ(Hex(Taken()), Hex({kIac, kWont, 24}));
  // Other options' subnegotiations, empty ones and a stray SE: nothing.
  EXPECT_EQ(Hex(Feed({kIac, kSb, 24, 1, kIac, kSe, kIac, kSb, kComPortOption, kIac, kSe, kIac, kSe, 'z'})),
            Hex({'z'}));
  // An empty signature from the server asks for ours.
  Feed(Sb({kServerCode + kSignature}));
  EXPECT_EQ(Hex(Taken()), Hex(Sb({kSignature, 'P', 'o', 'r', 't', 'l', 'u', 'x'})));
}

}  // namespace
