// The command line as the platform reads it: lines and options over the
// environment, the actions that end before the program starts, and the
// errors that name the argument.
#include "platform/host/command_line.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/program_version.h"

namespace {

using Environment = std::map<std::string, std::string>;

// Runs ParseCommandLine on a hand-built argument list, with env standing in for the process
// environment, so a case states its variables itself. Leaving env out means that each lookup finds
// nothing, which makes the arguments the sole source of a result or an error.
CommandLine Parse(const std::vector<std::string>& args, const Environment& env = {}) {
  // The program's name takes argv[0], so Parse({"-y"}) passes a count of 2. The vector holds
  // exactly that many pointers and no closing null, so a reader has to stop by the count.
  std::vector<const char*> argv = {"portlux"};
  // The pointers go into the caller's own strings, which outlive the call. The loop variable must
  // stay a reference: with a copy, each pointer would dangle after its turn.
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  return ParseCommandLine(static_cast<int>(argv.size()), argv.data(), [&](const char* name) {
    const auto it = env.find(name);
    // A missing name gives a null pointer, as getenv does, while a variable set to "" gives a
    // pointer to an empty string. The parser therefore sees the two apart, and the rows with empty
    // values test that it treats them alike.
    return it == env.end() ? nullptr : it->second.c_str();
  });
}

// Makes an optional line comparable with the text in a case and printable in a failure. An unset
// line and an empty one stay distinct: the first gives "(unset)", the second "".
std::string Shown(const std::optional<std::string>& line) { return line ? *line : "(unset)"; }

// One command line with its environment, and the settings it must give. The last two members have
// defaults, so rows may stop early, but values are matched by position: a row that changes just
// lineTiming must write mono too, as in "false, false".
struct RunCase {
  // Without the program's name, which Parse puts in front.
  std::vector<std::string> args;
  Environment env;
  // Compared with lineMapping[0] and lineMapping[1] after Shown has turned them into text.
  std::string com1, com2;  // "(unset)": the port's default device
  bool mono = false;
  bool lineTiming = true;
};

// The first line argument fills slot 0 and the second slot 1. Each slot is settled separately:
// argument first, then its own variable, then unset. The text is kept as typed, with its speed and
// any brackets, so "tcp:[::1]:4001,9600" comes back whole and is not split here.
TEST(CommandLine, LinesAndOptionsWinOverTheEnvironment) {
  // Shared by three rows that differ in the number of lines given. None gives /dev/ttyS3 and
  // loopback, one replaces just COM1, and two replace both.
  const Environment both = {{"PORTLUX_COM1", "/dev/ttyS3"}, {"PORTLUX_COM2", "loopback"}};
  const RunCase cases[] = {
      {{}, {}, "(unset)", "(unset)"},
      {{}, both, "/dev/ttyS3", "loopback"},
      {{"/dev/ttyUSB0"}, {}, "/dev/ttyUSB0", "(unset)"},
      {{"/dev/ttyUSB0,115200", "none"}, {}, "/dev/ttyUSB0,115200", "none"},
      {{"pty"}, {}, "pty", "(unset)"},
      {{"pty:/tmp/com1", "loopback"}, {}, "pty:/tmp/com1", "loopback"},
      {{"tcp:ser2net.example:4001"}, {}, "tcp:ser2net.example:4001", "(unset)"},
      {{"tcp:[::1]:4001,9600"}, {}, "tcp:[::1]:4001,9600", "(unset)"},
      {{"rfc2217:serial-box:2001,9600"}, {}, "rfc2217:serial-box:2001,9600", "(unset)"},
      // One line given: COM2 still comes from the environment.
      {{"/dev/ttyUSB0"}, both, "/dev/ttyUSB0", "loopback"},
      {{"/dev/ttyUSB0", "none"}, both, "/dev/ttyUSB0", "none"},
      // Options anywhere; "--" makes what follows a line.
      {{"--mono", "/dev/ttyUSB0", "--no-line-timing"}, {}, "/dev/ttyUSB0", "(unset)", true, false},
      {{"--", "-odd/name"}, {}, "-odd/name", "(unset)"},
      {{"/dev/a", "--", "-odd/b"}, {}, "/dev/a", "-odd/b"},
      // A long option shortened to a start that names only it.
      {{"--mon", "/dev/ttyUSB0", "--no-l"}, {}, "/dev/ttyUSB0", "(unset)", true, false},
      // The environment's display and timing, and the options over them,
      // even over a value the environment could not give.
      {{}, {{"PORTLUX_DISPLAY", "mono"}, {"PORTLUX_LINE_TIMING", "off"}}, "(unset)", "(unset)", true, false},
      {{"--mono"}, {{"PORTLUX_DISPLAY", "colour"}}, "(unset)", "(unset)", true},
      {{"--mono"}, {{"PORTLUX_DISPLAY", "bogus"}}, "(unset)", "(unset)", true},
      {{"--no-line-timing"}, {{"PORTLUX_LINE_TIMING", "bogus"}}, "(unset)", "(unset)", false, false},
  };
  for (const RunCase& c : cases) {
    // The rows share the same checks, so a failure can be traced to its row only through this
    // text.
    const std::string label = testing::PrintToString(c.args) + " env " + testing::PrintToString(c.env);
    const CommandLine command = Parse(c.args, c.env);
    // The settings are compared only after a Run. A row that does not run ends the test here and
    // prints the parser's message, which says more than a list of wrong settings would.
    ASSERT_EQ(command.action, CommandAction::Run) << label << ": " << command.message;
    // Going through Shown lets an unset slot fail as a plain text mismatch; dereferencing an empty
    // optional would be undefined.
    EXPECT_EQ(Shown(command.settings.lineMapping[0]), c.com1) << label;
    EXPECT_EQ(Shown(command.settings.lineMapping[1]), c.com2) << label;
    EXPECT_EQ(command.settings.mono, c.mono) << label;
    EXPECT_EQ(command.settings.lineTiming, c.lineTiming) << label;
  }
}

// --help, --version and --list end the reading where they stand: the
// environment is not read, so a bad variable cannot hide the help.
TEST(CommandLine, ActionsEndTheReadingBeforeTheEnvironment) {
  // This map goes with each row as a probe. On its own it makes the parse fail, as the last check
  // of the test shows, so a parser that read the environment before acting on --help would return
  // Fail instead of Help.
  const Environment bad = {{"PORTLUX_DISPLAY", "bogus"}};
  // The first action reached wins: "-lV" lists and "-Vl" gives the version. In "-yh" the y merely
  // sets an option, so reading goes on to the h. What follows an action is not judged, which is
  // why --version still wins with an unknown option and three lines behind it.
  const struct {
    std::vector<std::string> args;
    CommandAction action;
  } cases[] = {
      {{"-h"}, CommandAction::Help},
      {{"--help"}, CommandAction::Help},
      {{"-V"}, CommandAction::Version},
      {{"--version"}, CommandAction::Version},
      {{"-l"}, CommandAction::List},
      {{"--list"}, CommandAction::List},
      {{"/dev/ttyUSB0", "--mono", "--help"}, CommandAction::Help},
      {{"--version", "--bogus", "a", "b", "c"}, CommandAction::Version},
      {{"--bogus", "--help"}, CommandAction::Fail},  // left to right: the error comes first
      // Bundled short options, read left to right, and shortened long ones.
      {{"-lV"}, CommandAction::List},
      {{"-Vl"}, CommandAction::Version},
      {{"-yh"}, CommandAction::Help},
      {{"--lis"}, CommandAction::List},
      {{"--vers"}, CommandAction::Version},
      {{"--h"}, CommandAction::Help},
  };
  for (const auto& c : cases) {
    const CommandLine command = Parse(c.args, bad);
    EXPECT_EQ(command.action, c.action) << testing::PrintToString(c.args) << ": " << command.message;
  }
  // The counterpart of the rows above: with no action to end the reading, the same variable is
  // read and refused. Without this check the rows would pass even if "bogus" were an accepted
  // value.
  EXPECT_EQ(Parse({}, bad).action, CommandAction::Fail) << "the bad variable counts when the program runs";
}

// Messages are compared as text because the wording is what the user gets. The quoted part is the
// argument at fault, and for a bundle such as "-yq" both the letter and the bundle are named.
// "--no" fails since it begins two options, whereas "--no-l" in the first test fits one and is
// accepted.
TEST(CommandLine, ABadArgumentIsNamedInOneLineWithTryHelp) {
  const struct {
    std::vector<std::string> args;
    std::string message;  // the whole message, or its start when it ends in "..."
  } cases[] = {
      {{"--bogus"}, "portlux: \"--bogus\" is not an option. Try 'portlux --help'"},
      {{"-x"}, "portlux: \"-x\" is not an option. Try 'portlux --help'"},
      {{"-yq"}, "portlux: \"-q\" in \"-yq\" is not an option. Try 'portlux --help'"},
      {{"--no"}, "portlux: \"--no\" is the start of more than one option: --no-line-timing, --no-dtr. Try 'portlux --help'"},
      {{"--help=yes"}, "portlux: \"--help=yes\" takes no value. Try 'portlux --help'"},
      {{"--ye=1"}, "portlux: \"--ye=1\" takes no value. Try 'portlux --help'"},
      {{"--prefix"}, "portlux: \"--prefix\" needs a value after it. Try 'portlux --help'"},
      {{"--pre"}, "portlux: \"--pre\" needs a value after it. Try 'portlux --help'"},
      {{"--yes-please"}, "portlux: \"--yes-please\" is not an option. Try 'portlux --help'"},
      {{""}, "portlux: \"\" is empty, not a line. Try 'portlux --help'"},
      {{"/dev/ttyUSB0", ""}, "portlux: \"\" is empty, not a line. Try 'portlux --help'"},
      {{"/dev/a", "/dev/b", "/dev/c"},
       "portlux: \"/dev/c\" is a third line; there are two, COM1 and COM2. Try 'portlux --help'"},
      {{"ttyUSB0"}, "portlux: \"ttyUSB0\" is not a line: give a device path such as /dev/ttyUSB0..."},
      {{"-"}, "portlux: \"-\" is not a line: ..."},
      {{"--", "/dev/a", "--mono"}, "portlux: \"--mono\" is not a line: ..."},  // after "--": a line
      {{"tcp:host"}, "portlux: \"tcp:host\" needs a port number (tcp:HOST:PORT). Try 'portlux --help'"},
      {{"none", "tcp::4001"}, "portlux: \"tcp::4001\" needs a host name (tcp:HOST:PORT). Try 'portlux --help'"},
      {{"/dev/ttyUSB0,fast"}, "portlux: \"/dev/ttyUSB0,fast\" needs a speed in baud..."},
      {{"loopback,9600"}, "portlux: \"loopback,9600\" has a speed, but ,SPEED goes only with..."},
      {{"pty:"}, "portlux: \"pty:\" needs a link name after pty:. Try 'portlux --help'"},
      // What the user typed comes back with its control bytes escaped.
      {{"--\x1b[2J"}, "portlux: \"--\\x1B[2J\" is not an option. Try 'portlux --help'"},
      {{"/dev/\x1b[2J,x"}, "portlux: \"/dev/\\x1B[2J,x\" needs a speed..."},
  };
  for (const auto& c : cases) {
    const std::string label = testing::PrintToString(c.args);
    // No environment is passed, so the failure can come only from the arguments.
    const CommandLine command = Parse(c.args);
    ASSERT_EQ(command.action, CommandAction::Fail) << label;
    // The three dots are a mark in the table, not part of the message. They are used where the
    // middle of a long message is left open.
    if (c.message.ends_with("...")) {
      // Drops just the three dots. For "-" the start that remains ends in "is not a line: ", with
      // the space, so the colon and space are compared too.
      const std::string start = c.message.substr(0, c.message.size() - 3);
      // Cutting from position 0 cannot throw, even when the message is shorter than the start. A
      // short message is then compared whole and fails as a mismatch.
      EXPECT_EQ(command.message.substr(0, start.size()), start) << label << ": " << command.message;
      // With the start compared above, this fixes the other end, so only the text between them is
      // free.
      EXPECT_TRUE(command.message.ends_with(". Try 'portlux --help'")) << command.message;
    } else {
      EXPECT_EQ(command.message, c.message) << label;
    }
    // Matters for the rows ending in "...", whose middle is not compared: a line break there would
    // otherwise go unnoticed.
    EXPECT_EQ(command.message.find('\n'), std::string::npos) << command.message;
    // "PORTLUX_COM" is the common start of both line variables, so one search covers COM1 and
    // COM2. Like the check before it, it guards the part of the message that the "..." rows leave
    // open.
    EXPECT_EQ(command.message.find("PORTLUX_COM"), std::string::npos)
        << "the argument is named, not a variable: " << command.message;
  }
}

// The valid line settles COM1 but says nothing about timing, so the timing variable is still read
// and refused. With --no-line-timing the bad value would be passed over, as a row of the first
// test shows.
TEST(CommandLine, AnInvalidEnvironmentValueFailsWithTheVariablesMessage) {
  const CommandLine command = Parse({"/dev/ttyUSB0"}, {{"PORTLUX_LINE_TIMING", "fast"}});
  ASSERT_EQ(command.action, CommandAction::Fail);
  // The whole text is compared, so this also fixes that an error in a variable carries no "Try
  // 'portlux --help'" ending, unlike an error in an argument.
  EXPECT_EQ(command.message,
            "portlux: PORTLUX_LINE_TIMING=\"fast\" is not valid; it takes on or off");
}

// The build takes the version from the program's constant.
TEST(CommandLine, VersionIsTheProgramsVersion) {
  char version[16];
  // One decimal is always printed, so a constant of 2.0 would give "2.0" and not "2". snprintf
  // keeps within the 16 bytes, closing null included.
  std::snprintf(version, sizeof version, "%.1f", ProgramVersion);
  // The expected text is built from the constant, so a new version number needs no change here.
  // The newline belongs to VersionText's result.
  EXPECT_EQ(VersionText(), std::string("portlux ") + version + "\n");
}

// The command prefix: PORTLUX_PREFIX or --prefix (the command line
// winning), written C- and a letter.
TEST(CommandLine, ThePrefixFromTheEnvironmentOrTheCommandLine) {
  const struct {
    std::vector<std::string> args;
    Environment env;
    // The letter in lower case, or 0 when there is no prefix; "C-A" gives 'a'.
    char letter;
  } cases[] = {
      {{}, {}, 0},
      {{}, {{"PORTLUX_PREFIX", "C-t"}}, 't'},
      {{}, {{"PORTLUX_PREFIX", "C-A"}}, 'a'},
      {{}, {{"PORTLUX_PREFIX", ""}}, 0},  // empty counts as unset
      {{"--prefix", "C-t"}, {}, 't'},
      {{"--prefix=C-b"}, {}, 'b'},
      {{"--pre=C-b"}, {}, 'b'},
      {{"--pref", "C-x"}, {}, 'x'},
      {{"--prefix", "C-x", "/dev/ttyUSB0"}, {}, 'x'},
      {{"/dev/ttyUSB0", "--prefix", "C-x"}, {}, 'x'},
      {{"--prefix", "C-t"}, {{"PORTLUX_PREFIX", "C-a"}}, 't'},
      {{"--prefix", "C-t"}, {{"PORTLUX_PREFIX", "bogus"}}, 't'},
  };
  for (const auto& c : cases) {
    const std::string label = testing::PrintToString(c.args) + " env " + testing::PrintToString(c.env);
    const CommandLine command = Parse(c.args, c.env);
    ASSERT_EQ(command.action, CommandAction::Run) << label << ": " << command.message;
    // The setting holds the letter itself, not the control code it stands for: C-t is stored as
    // 't', not as 14h.
    EXPECT_EQ(command.settings.commandPrefix, c.letter) << label;
  }
  // The value after --prefix is the prefix, never a line.
  const CommandLine command = Parse({"--prefix", "C-t", "none"});
  // Had C-t been taken as a line as well, it would have been refused or would have pushed "none"
  // out of slot 0.
  ASSERT_EQ(command.action, CommandAction::Run) << command.message;
  EXPECT_EQ(command.settings.lineMapping[0].value_or("(unset)"), "none");
}

// The same fault is worded by its source. A variable is shown as NAME="value" without the help
// hint; an option's value is quoted alone, followed by the option's name and the hint. An empty
// value also differs: "--prefix=" is an error, while an empty PORTLUX_PREFIX counts as unset.
// "--prefixC-t" is looked up whole as an option name, so a value needs "=" or an argument of its
// own.
TEST(CommandLine, AnInvalidPrefixIsNamed) {
  const struct {
    std::vector<std::string> args;
    Environment env;
    std::string message;
  } cases[] = {
      {{}, {{"PORTLUX_PREFIX", "C-1"}},
       "portlux: PORTLUX_PREFIX=\"C-1\" is not valid; it takes C- and a letter, e.g. C-t"},
      {{}, {{"PORTLUX_PREFIX", "Ctrl-T"}},
       "portlux: PORTLUX_PREFIX=\"Ctrl-T\" is not valid; it takes C- and a letter, e.g. C-t"},
      {{}, {{"PORTLUX_PREFIX", "^\x1b"}},
       "portlux: PORTLUX_PREFIX=\"^\\x1B\" is not valid; it takes C- and a letter, e.g. C-t"},
      {{"--prefix", "t"}, {},
       "portlux: \"t\" is not a prefix for --prefix; it takes C- and a letter, e.g. C-t. Try 'portlux --help'"},
      {{"--prefix="}, {},
       "portlux: \"\" is not a prefix for --prefix; it takes C- and a letter, e.g. C-t. Try 'portlux --help'"},
      {{"--prefix"}, {}, "portlux: \"--prefix\" needs a value after it. Try 'portlux --help'"},
      {{"--prefixC-t"}, {}, "portlux: \"--prefixC-t\" is not an option. Try 'portlux --help'"},
  };
  for (const auto& c : cases) {
    const CommandLine command = Parse(c.args, c.env);
    ASSERT_EQ(command.action, CommandAction::Fail) << testing::PrintToString(c.args);
    EXPECT_EQ(command.message, c.message);
  }
}

// A start without the dialog: PORTLUX_START or -y (--yes), the command
// line winning.
TEST(CommandLine, ADirectStartFromTheEnvironmentOrTheCommandLine) {
  // Repeating the option changes nothing, so "-yy" is the same as "-y". When the option is given,
  // even the value "bogus" in the variable does no harm, since the option has already settled the
  // matter.
  const struct {
    std::vector<std::string> args;
    Environment env;
    bool direct;
  } cases[] = {
      {{}, {}, false},
      {{}, {{"PORTLUX_START", "direct"}}, true},
      {{}, {{"PORTLUX_START", "dialog"}}, false},
      {{}, {{"PORTLUX_START", ""}}, false},  // empty counts as unset
      {{"-y"}, {}, true},
      {{"--yes"}, {}, true},
      {{"--y"}, {}, true},
      {{"-yy"}, {}, true},
      {{"/dev/ttyUSB0,115200", "-y"}, {}, true},
      {{"-y"}, {{"PORTLUX_START", "dialog"}}, true},
      {{"-y"}, {{"PORTLUX_START", "bogus"}}, true},
  };
  for (const auto& c : cases) {
    const std::string label = testing::PrintToString(c.args) + " env " + testing::PrintToString(c.env);
    const CommandLine command = Parse(c.args, c.env);
    ASSERT_EQ(command.action, CommandAction::Run) << label << ": " << command.message;
    EXPECT_EQ(command.settings.directStart, c.direct) << label;
  }
  // "yes" is refused although the option is called --yes: the variable has its own two words.
  const CommandLine command = Parse({}, {{"PORTLUX_START", "yes"}});
  ASSERT_EQ(command.action, CommandAction::Fail);
  EXPECT_EQ(command.message, "portlux: PORTLUX_START=\"yes\" is not valid; it takes direct or dialog");
}

// DTR left low at open: PORTLUX_DTR=off or --no-dtr, the command line
// winning; anything but on or off is named.
TEST(CommandLine, DtrLeftLowFromTheEnvironmentOrTheCommandLine) {
  const struct {
    std::vector<std::string> args;
    Environment env;
    // True is the default, and --no-dtr or "off" makes it false. The sense is the opposite of the
    // option's name, so an expected value here must not be read as "option given".
    bool programDtr;
  } cases[] = {
      {{}, {}, true},
      {{}, {{"PORTLUX_DTR", "off"}}, false},
      {{}, {{"PORTLUX_DTR", "on"}}, true},
      {{"--no-dtr"}, {}, false},
      {{"--no-dtr"}, {{"PORTLUX_DTR", "on"}}, false},
  };
  for (const auto& c : cases) {
    const std::string label = testing::PrintToString(c.args) + " env " + testing::PrintToString(c.env);
    const CommandLine command = Parse(c.args, c.env);
    ASSERT_EQ(command.action, CommandAction::Run) << label << ": " << command.message;
    EXPECT_EQ(command.settings.programDtr, c.programDtr) << label;
  }
  // "low" describes the effect but is not one of the accepted words, so it is refused and not
  // taken as off.
  const CommandLine command = Parse({}, {{"PORTLUX_DTR", "low"}});
  ASSERT_EQ(command.action, CommandAction::Fail);
  EXPECT_EQ(command.message, "portlux: PORTLUX_DTR=\"low\" is not valid; it takes on or off");
}

// The vt keys: PORTLUX_KEYS or --keys (the command line winning), vt or
// pc; anything else is named.
TEST(CommandLine, TheKeysFromTheEnvironmentOrTheCommandLine) {
  const struct {
    std::vector<std::string> args;
    Environment env;
    // False stands for pc, whether by default or asked for. The row with --keys pc over a variable
    // set to vt shows that the option can also bring the default back.
    bool vt;
  } cases[] = {
      {{}, {}, false},
      {{}, {{"PORTLUX_KEYS", "vt"}}, true},
      {{}, {{"PORTLUX_KEYS", "pc"}}, false},
      {{}, {{"PORTLUX_KEYS", ""}}, false},
      {{"--keys", "vt"}, {}, true},
      {{"--keys=vt", "/dev/ttyUSB0"}, {}, true},
      {{"--k", "vt"}, {}, true},
      {{"--ke=vt"}, {}, true},
      {{"--keys", "pc"}, {{"PORTLUX_KEYS", "vt"}}, false},
      {{"--keys", "vt"}, {{"PORTLUX_KEYS", "bogus"}}, true},
  };
  for (const auto& c : cases) {
    const std::string label = testing::PrintToString(c.args) + " env " + testing::PrintToString(c.env);
    const CommandLine command = Parse(c.args, c.env);
    ASSERT_EQ(command.action, CommandAction::Run) << label << ": " << command.message;
    EXPECT_EQ(command.settings.vtKeys, c.vt) << label;
  }
  // Kept apart from the rows above because a failed parse is judged by its message and not by its
  // settings. The two sources name the same choices, but only the option's message has the help
  // hint.
  const struct {
    std::vector<std::string> args;
    Environment env;
    std::string message;
  } bad[] = {
      {{}, {{"PORTLUX_KEYS", "VT100"}}, "portlux: PORTLUX_KEYS=\"VT100\" is not valid; it takes pc or vt"},
      {{"--keys", "xterm"}, {}, "portlux: \"xterm\" is not a key mode for --keys; it takes pc or vt. Try 'portlux --help'"},
      {{"--keys"}, {}, "portlux: \"--keys\" needs a value after it. Try 'portlux --help'"},
  };
  for (const auto& c : bad) {
    const CommandLine command = Parse(c.args, c.env);
    ASSERT_EQ(command.action, CommandAction::Fail) << testing::PrintToString(c.args);
    EXPECT_EQ(command.message, c.message);
  }
}

// The input map: PORTLUX_IMAP or --imap (the command line winning), whose
// one value is lfcrlf; anything else is named with what it takes.
TEST(CommandLine, TheInputMapFromTheEnvironmentOrTheCommandLine) {
  const struct {
    std::vector<std::string> args;
    Environment env;
    // A flag is enough because the map has a single value.
    bool lfcrlf;
  } runs[] = {
      {{}, {}, false},
      {{}, {{"PORTLUX_IMAP", "lfcrlf"}}, true},
      {{}, {{"PORTLUX_IMAP", ""}}, false},  // empty counts as unset
      {{"--imap", "lfcrlf"}, {}, true},
      {{"--imap=lfcrlf", "/dev/ttyUSB0"}, {}, true},
      {{"--im=lfcrlf"}, {}, true},
      {{"-y", "--i", "lfcrlf"}, {}, true},
      {{"--imap", "lfcrlf"}, {{"PORTLUX_IMAP", "bogus"}}, true},
  };
  for (const auto& c : runs) {
    const std::string label = testing::PrintToString(c.args) + " env " + testing::PrintToString(c.env);
    const CommandLine command = Parse(c.args, c.env);
    ASSERT_EQ(command.action, CommandAction::Run) << label << ": " << command.message;
    EXPECT_EQ(command.settings.imapLfCrLf, c.lfcrlf) << label;
  }
  // "none" is itself a valid line, so it must land in slot 0. If the map's value were also counted
  // as a line, it would take that slot first or make the parse fail.
  EXPECT_EQ(Parse({"--imap", "lfcrlf", "none"}).settings.lineMapping[0].value_or("(unset)"), "none")
      << "the value after --imap is the map, never a line";

  // The value is matched exactly. Capitals are refused, unlike the prefix, where C-A is accepted,
  // and "lfcrlf,crcrlf" is treated as one unknown word and not split at the comma.
  const struct {
    std::vector<std::string> args;
    Environment env;
    std::string message;
  } failures[] = {
      {{}, {{"PORTLUX_IMAP", "LFCRLF"}},
       "portlux: PORTLUX_IMAP=\"LFCRLF\" is not valid; it takes lfcrlf"},
      {{"--imap", "crlf"}, {}, "portlux: \"crlf\" is not a map for --imap; it takes lfcrlf. Try 'portlux --help'"},
      {{"--imap=lfcrlf,crcrlf"}, {},
       "portlux: \"lfcrlf,crcrlf\" is not a map for --imap; it takes lfcrlf. Try 'portlux --help'"},
      {{"--imap="}, {}, "portlux: \"\" is not a map for --imap; it takes lfcrlf. Try 'portlux --help'"},
      {{"--imap"}, {}, "portlux: \"--imap\" needs a value after it. Try 'portlux --help'"},
  };
  for (const auto& c : failures) {
    const CommandLine command = Parse(c.args, c.env);
    ASSERT_EQ(command.action, CommandAction::Fail) << testing::PrintToString(c.args);
    EXPECT_EQ(command.message, c.message);
  }
}

// The capture file: PORTLUX_CAPTURE or --capture (the command line
// winning), a path taken as written; only an empty one is refused.
TEST(CommandLine, TheCaptureFileFromTheEnvironmentOrTheCommandLine) {
  const struct {
    std::vector<std::string> args;
    Environment env;
    // Empty means that no file was named. That is why an explicit "--capture=" has to be refused:
    // stored as it is, it could not be told from the option being absent.
    std::string file;
  } runs[] = {
      {{}, {}, ""},
      {{}, {{"PORTLUX_CAPTURE", "/var/log/cap.txt"}}, "/var/log/cap.txt"},
      {{}, {{"PORTLUX_CAPTURE", ""}}, ""},  // empty counts as unset
      {{"--capture", "my grab.txt"}, {}, "my grab.txt"},
      {{"--capture=C:\\x.txt", "/dev/ttyUSB0"}, {}, "C:\\x.txt"},
      {{"--capture", "a.txt"}, {{"PORTLUX_CAPTURE", "b.txt"}}, "a.txt"},
  };
  for (const auto& c : runs) {
    const std::string label = testing::PrintToString(c.args) + " env " + testing::PrintToString(c.env);
    const CommandLine command = Parse(c.args, c.env);
    ASSERT_EQ(command.action, CommandAction::Run) << label << ": " << command.message;
    EXPECT_EQ(command.settings.captureFile, c.file) << label;
  }
  // "none" is chosen because it would be accepted as a line: read wrongly, it would show up in
  // slot 0 instead of raising an error.
  EXPECT_EQ(Parse({"--capture", "none"}).settings.lineMapping[0].value_or("(unset)"), "(unset)")
      << "the value after --capture is the file, never a line";
  // The list is a temporary, but the range-for keeps it alive until the loop ends, so the
  // references args and message stay valid.
  for (const auto& [args, message] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{"--capture="}, "portlux: \"\" is not a file for --capture; it takes a file's path. Try 'portlux --help'"},
           {{"--capture"}, "portlux: \"--capture\" needs a value after it. Try 'portlux --help'"},
       }) {
    const CommandLine command = Parse(args, {});
    ASSERT_EQ(command.action, CommandAction::Fail) << testing::PrintToString(args);
    EXPECT_EQ(command.message, message);
  }
}

// The session log: PORTLUX_LOG or --log (the command line winning) name
// its file; the value after --log is the file even where it looks like a
// line or an option.
TEST(CommandLine, TheSessionLogFromTheEnvironmentOrTheCommandLine) {
  const struct {
    std::vector<std::string> args;
    Environment env;
    // The path as typed, or empty for no log. In the "--mono" row an option read in place of the
    // value would leave --log without one, and the parse would fail.
    std::string path;
  } runs[] = {
      {{}, {}, ""},
      {{}, {{"PORTLUX_LOG", "/tmp/a.log"}}, "/tmp/a.log"},
      {{"--log", "b.log"}, {{"PORTLUX_LOG", "/tmp/a.log"}}, "b.log"},
      {{"--log=c.log", "/dev/ttyUSB0"}, {}, "c.log"},
      {{"--log", "none"}, {}, "none"},
      {{"--log", "--mono"}, {}, "--mono"},
  };
  for (const auto& c : runs) {
    const std::string label = testing::PrintToString(c.args) + " env " + testing::PrintToString(c.env);
    const CommandLine command = Parse(c.args, c.env);
    ASSERT_EQ(command.action, CommandAction::Run) << label << ": " << command.message;
    EXPECT_EQ(command.settings.logPath, c.path) << label;
    // This counts for the "--log none" row, where the value could also pass as a line. The slot is
    // tested before it is dereferenced, since it is unset in the rows that give no line.
    EXPECT_FALSE(command.settings.lineMapping[0] && *command.settings.lineMapping[0] == "none") << label;
  }
  // The action is not checked separately here; the exact message stands for the failure. The two
  // cases differ: a missing value is reported against the option, an empty one against the value.
  EXPECT_EQ(Parse({"--log"}).message, "portlux: \"--log\" needs a value after it. Try 'portlux --help'");
  EXPECT_EQ(Parse({"--log="}).message,
            "portlux: \"\" is not a file name for --log; it takes a file name. Try 'portlux --help'");
}

}  // namespace
