// PORTLUX_COM1/PORTLUX_COM2 values: which line each one means, and what a
// malformed one tells the user.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "platform/host/line_factory.h"
#include "tests/host/documents.h"
#include "platform/pc/line_backend.h"

namespace {

// Checks the path from a mapping string to a line: ParseLineMapping splits the value into kind,
// path, host, port and speed, or gives a problem text. Two tables drive the parser, one of values
// it takes and one of values it turns down. Further tests check that the created line reports the
// speed its mapping fixed, and that the README and the manual page name the forms listed by
// LineSchemes.
struct MappingCase {
  int index;
  const char* value;  // nullptr: unset
  LineKind kind;
  const char* path;
  const char* host;
  uint16_t port;
  uint32_t fixedSpeed;
};

class GoodMapping : public testing::TestWithParam<MappingCase> {};

TEST_P(GoodMapping, NamesItsLine) {
  const MappingCase& c = GetParam();
  LineMapping m = ParseLineMapping(c.index, c.value);
  // An empty problem is what marks a value as well formed, so a wrongly refused one shows its
  // reason here.
  EXPECT_EQ(m.problem, "");
  EXPECT_EQ(m.kind, c.kind);
  EXPECT_EQ(m.path, c.path);
  EXPECT_EQ(m.host, c.host);
  EXPECT_EQ(m.port, c.port);
  EXPECT_EQ(m.fixedSpeed, c.fixedSpeed);
}

// An unset and an empty value both fall back to the port's own device, index 1 giving /dev/ttyS1.
// A comma starts a speed after a device path or a port number, but belongs to the link in
// "pty:/tmp/a,b". Colons in a device path split nothing, and the brackets around an IPv6 host are
// dropped.
INSTANTIATE_TEST_SUITE_P(
    Values, GoodMapping,
    testing::Values(
        MappingCase{0, nullptr, LineKind::Device, "/dev/ttyS0", "", 0, 0},
        MappingCase{1, nullptr, LineKind::Device, "/dev/ttyS1", "", 0, 0},
        MappingCase{1, "", LineKind::Device, "/dev/ttyS1", "", 0, 0},
        MappingCase{0, "/dev/ttyUSB0", LineKind::Device, "/dev/ttyUSB0", "", 0, 0},
        MappingCase{0, "/dev/ttyUSB0,115200", LineKind::Device, "/dev/ttyUSB0", "", 0, 115200},
        MappingCase{0, "/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0", LineKind::Device,
                    "/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0", "", 0, 0},
        MappingCase{0, "./ttyV0,250000", LineKind::Device, "./ttyV0", "", 0, 250000},
        MappingCase{0, "pty", LineKind::Pty, "", "", 0, 0},
        MappingCase{0, "pty:/tmp/com1", LineKind::Pty, "/tmp/com1", "", 0, 0},
        MappingCase{0, "pty:/tmp/a,b", LineKind::Pty, "/tmp/a,b", "", 0, 0},
        MappingCase{0, "tcp:10.0.0.5:4001", LineKind::Tcp, "", "10.0.0.5", 4001, 0},
        MappingCase{0, "tcp:serial-server:4001,9600", LineKind::Tcp, "", "serial-server", 4001, 9600},
        MappingCase{0, "tcp:[::1]:65535", LineKind::Tcp, "", "::1", 65535, 0},
        MappingCase{1, "rfc2217:serial-server:2001", LineKind::Rfc2217, "", "serial-server", 2001, 0},
        MappingCase{0, "rfc2217:[fe80::1]:7000,115200", LineKind::Rfc2217, "", "fe80::1", 7000, 115200},
        MappingCase{0, "loopback", LineKind::Loopback, "", "", 0, 0},
        MappingCase{0, "none", LineKind::None, "", "", 0, 0}));

struct MalformedCase {
  int index;
  const char* value;
  const char* problem;
};

class BadMapping : public testing::TestWithParam<MalformedCase> {};

TEST_P(BadMapping, IsNoLineAndSaysWhy) {
  const MalformedCase& c = GetParam();
  LineMapping m = ParseLineMapping(c.index, c.value);
  // The kind falls back to None even where the prefix was recognised, as in "tcp:host".
  EXPECT_EQ(m.kind, LineKind::None);
  EXPECT_EQ(m.problem, c.problem);
}

// The texts are compared whole, so a change of wording in the parser has to be made here too. The
// index picks the variable named: 1 gives PORTLUX_COM2. "tcp:host" lacks the second colon and gets
// the form as a hint, while "tcp:host:" has it and is told only that the number is missing.
INSTANTIATE_TEST_SUITE_P(
    Values, BadMapping,
    testing::Values(
        MalformedCase{0, "tcp:host:", "PORTLUX_COM1=tcp:host: needs a port number"},
        MalformedCase{1, "tcp:host", "PORTLUX_COM2=tcp:host needs a port number (tcp:HOST:PORT)"},
        MalformedCase{0, "tcp::4001", "PORTLUX_COM1=tcp::4001 needs a host name (tcp:HOST:PORT)"},
        MalformedCase{0, "tcp:host:70000",
                      "PORTLUX_COM1=tcp:host:70000 needs a port number from 1 to 65535"},
        MalformedCase{0, "tcp:host:telnet",
                      "PORTLUX_COM1=tcp:host:telnet needs a port number from 1 to 65535"},
        MalformedCase{0, "tcp:[::1:4001", "PORTLUX_COM1=tcp:[::1:4001 misses the ] after the address"},
        MalformedCase{0, "rfc2217:host", "PORTLUX_COM1=rfc2217:host needs a port number (rfc2217:HOST:PORT)"},
        MalformedCase{1, "rfc2217::2001", "PORTLUX_COM2=rfc2217::2001 needs a host name (rfc2217:HOST:PORT)"},
        MalformedCase{0, "tcp:host:4001,",
                      "PORTLUX_COM1=tcp:host:4001, needs a speed in baud from 50 to 20000000 after "
                      "the comma, e.g. ,115200"},
        MalformedCase{0, "/dev/ttyUSB0,fast",
                      "PORTLUX_COM1=/dev/ttyUSB0,fast needs a speed in baud from 50 to 20000000 "
                      "after the comma, e.g. ,115200"},
        MalformedCase{0, "/dev/ttyUSB0,0",
                      "PORTLUX_COM1=/dev/ttyUSB0,0 needs a speed in baud from 50 to 20000000 "
                      "after the comma, e.g. ,115200"},
        MalformedCase{0, "pty:", "PORTLUX_COM1=pty: needs a link name after pty:"},
        MalformedCase{0, "loopback,9600",
                      "PORTLUX_COM1=loopback,9600 has a speed, but ,SPEED goes only with a device "
                      "path, tcp:HOST:PORT or rfc2217:HOST:PORT"},
        MalformedCase{0, "ttyUSB0",
                      "PORTLUX_COM1=ttyUSB0 is not a line: give a device path such as "
                      "/dev/ttyUSB0, or pty, pty:LINK, tcp:HOST:PORT, rfc2217:HOST:PORT, loopback or "
                      "none"}));

// The speed a mapping fixes is the one its line gives the UART to time it
// by; a line without one leaves the programmed speed.
TEST(LineSpeed, EveryLineTellsTheSpeedItsMappingFixes) {
  // A speed of 0 stands for none fixed. The device named here need not exist, since the lines are
  // never acquired and the speed comes from the mapping alone.
  const struct {
    const char* value;
    uint32_t speed;
  } cases[] = {
      {"/dev/portlux-no-such-tty,115200", 115200}, {"/dev/portlux-no-such-tty", 0},
      {"tcp:127.0.0.1:9,57600", 57600},            {"tcp:127.0.0.1:9", 0},
      {"rfc2217:127.0.0.1:9,250000", 250000},      {"rfc2217:127.0.0.1:9", 0},
      {"loopback", 0},                             {"none", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(CreateLineBackend(0, c.value)->FixedSpeed(), c.speed) << c.value;
}

}  // namespace

// Every form of the table is named in the README (as `code`) and in the
// manual page (as a word of its rendered text), so the documents cannot
// miss a kind of line the parser takes.
TEST(LineSchemes, TheReadmeAndTheManualPageNameEveryForm) {
  const std::string readme = Readme();
  const std::string manual = RenderedManualPage();
  // An empty document stops the test here, instead of being reported once for each form.
  ASSERT_FALSE(readme.empty());
  ASSERT_FALSE(manual.empty()) << "groff rendered nothing";
  for (const LineScheme& scheme : LineSchemes()) {
    const std::string example(scheme.example);
    // Only the opening backtick is required, so the code span may go on after the form.
    EXPECT_NE(readme.find("`" + example), std::string::npos) << "README misses " << example;
    // Characters special to a regex are escaped first, so that a form matches literally. The form
    // must then stand as a word: a colon is not among the characters allowed after it, so
    // "pty:LINK" in the manual does not count as naming "pty".
    const std::regex word("(^|[\\s,(])" + std::regex_replace(example, std::regex(R"([.^$|()\[\]{}*+?\\/])"), R"(\$&)") +
                          "([\\s,.)\\[]|$)");
    EXPECT_TRUE(std::regex_search(manual, word)) << "the manual page misses " << example;
    // The parser takes the form it names.
    EXPECT_EQ(FindLineScheme(example), &scheme) << example;
  }
}
