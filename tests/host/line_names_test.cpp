// Names from the user (a mapping value, a link) reach the status row and the
// report at exit with their control bytes escaped: a value such as
// "/dev/\e[2J" must not clear the screen it is printed on.
#include <gtest/gtest.h>
#include <netdb.h>

#include <memory>
#include <string>
#include <utility>

#include "platform/host/line_backends.h"
#include "platform/host/line_factory.h"
#include "platform/host/line_texts.h"
#include "tests/host/line_test_support.h"

namespace {

TEST(EscapedForTerminal, WritesControlBytesAsHexAndKeepsText) {
  struct Case {
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {"/dev/ttyUSB0", "/dev/ttyUSB0"},
      {"/dev/\x1b[2J\x1b]0;title\a", "/dev/\\x1B[2J\\x1B]0;title\\x07"},
      {std::string("a\0b\x7f", 4), "a\\x00b\\x7F"},
      {"/tmp/gr\xc3\xbc\xc3\x9f/\xe2\x94\x80\xf0\x9f\x94\x8c", "/tmp/gr\xc3\xbc\xc3\x9f/\xe2\x94\x80\xf0\x9f\x94\x8c"},
      // C1 controls: CSI as one byte (an 8-bit terminal's) and in UTF-8.
      {"x\x9b" "2J", "x\\x9B2J"},
      {"x\xc2\x9b" "2J", "x\\xC2\\x9B2J"},
      {"x\xc2\xa0y", "x\xc2\xa0y"},  // U+00A0 is text
      // No UTF-8: a lone continuation, a cut sequence, overlong, a surrogate.
      {"\x80" "a", "\\x80a"},
      {"a\xe2\x94", "a\\xE2\\x94"},
      {"\xc0\xaf", "\\xC0\\xAF"},
      {"\xed\xa0\x80", "\\xED\\xA0\\x80"},
  };
  for (const Case& c : cases) EXPECT_EQ(EscapedForTerminal(c.text), c.shown) << c.shown;
}

bool HasControlBytes(const std::string& text) {
  for (char ch : text) {
    const auto byte = static_cast<unsigned char>(ch);
    if (byte < 0x20 || byte == 0x7F || (byte >= 0x80 && byte <= 0x9F)) return true;
  }
  return false;
}

// Every kind of line, with a value that would clear the screen and set the
// window title: what it says is the value escaped.
TEST(LineNames, StatusAndProblemCarryNoControlBytes) {
  ScratchFolder folder;
  const std::string evil = "\x1b[2J\x1b]0;title\a";
  const std::string shown = "\\x1B[2J\\x1B]0;title\\x07";
  struct Case {
    std::string value;
    bool acquire;
    std::string status;   // the start of Status()
    std::string problem;  // the start of Problem()
  };
  const Case cases[] = {
      {"/dev/" + evil, true, "COM1 /dev/" + shown + " not connected: ",
       "/dev/" + shown + ": No such file or directory"},
      {"pty:" + folder.path() + "/missing/" + evil, false, "COM1 pty /dev/pts/",
       "cannot make the link " + folder.path() + "/missing/" + shown},
      {"tcp:" + evil, false, "COM1 none (PORTLUX_COM1=tcp:" + shown,
       "PORTLUX_COM1=tcp:" + shown + " needs a port number"},
      {"tcp:" + evil + ":4001", false, "COM1 tcp:" + shown + ":4001 ", ""},
      {evil, false, "COM1 none (PORTLUX_COM1=" + shown + " is not a line", "PORTLUX_COM1=" + shown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(EscapedForTerminal(c.value));
    auto line = CreateLineBackend(0, c.value.c_str());
    if (c.acquire) line->Acquire();
    const std::string status = line->Status();
    const std::string problem = line->Problem();
    EXPECT_FALSE(HasControlBytes(status)) << EscapedForTerminal(status);
    EXPECT_FALSE(HasControlBytes(problem)) << EscapedForTerminal(problem);
    EXPECT_TRUE(status.starts_with(c.status)) << status;
    EXPECT_TRUE(problem.starts_with(c.problem)) << problem;
  }
}

// While the host's name is looked up the status row names it, as it names
// the mapping: escaped.
TEST(LineNames, ANameBeingLookedUpIsShownEscaped) {
  const NameResolver unknown = [](const char*, const char*, const addrinfo*, addrinfo**) {
    return EAI_NONAME;
  };
  struct Case {
    std::string value;
    std::unique_ptr<LineBackend> (*create)(const LineMapping&, NameResolver);
  };
  const Case cases[] = {
      {"tcp:\x1b[2J:4001",
       [](const LineMapping& m, NameResolver r) { return CreateTcpLine(m, kLineRetryMicros, std::move(r)); }},
      {"rfc2217:\x1b[2J:4001",
       [](const LineMapping& m, NameResolver r) {
         return CreateRfc2217Line(m, kLineRetryMicros, kComPortAnswerMicros, std::move(r));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(EscapedForTerminal(c.value));
    auto line = c.create(ParseLineMapping(0, c.value.c_str()), unknown);
    line->Acquire();  // the lookup's answer is taken only when the line is served
    EXPECT_EQ(line->Status(), "COM1 " + EscapedForTerminal(c.value) + " looking up \\x1B[2J");
  }
}

TEST(LineNames, AMadeLinkIsShownEscaped) {
  ScratchFolder folder;
  const std::string link = folder / "com\x1b[2J";
  auto line = CreateLineBackend(1, ("pty:" + link).c_str());
  EXPECT_EQ(line->Problem(), "");
  const std::string status = line->Status();
  EXPECT_TRUE(status.ends_with(" (" + folder.path() + "/com\\x1B[2J) closed")) << status;
}

}  // namespace
