// Reads the command line into the host's settings or one of the actions
// that end before the program starts (see the header).
#include "platform/host/command_line.h"

#include <getopt.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/host/line_factory.h"
#include "platform/host/line_texts.h"
#include "platform/host/serial_port_list.h"
#include "platform/pc/command_prefix.h"
#include "platform/pc/input_map.h"

// The build gives the version from the CMake project, which reads it from
// the program's own constant; the platform does not include the program.
#ifndef PORTLUX_VERSION
#error "PORTLUX_VERSION is defined by the build (the CMake project's version)"
#endif

namespace {

const char* const kLineVariables[2] = {"PORTLUX_COM1", "PORTLUX_COM2"};

struct Option {
  const char* shortName;  // nullptr: only the long form
  const char* longName;
  CommandAction action;   // Run: a setting, given as `variable`=`value`
  const char* variable;
  const char* value;      // Run with nullptr: the value follows (--prefix C-t or --prefix=C-t)
  // An option with a value: what the value is, its test, and what it takes.
  const char* valueName;
  bool (*valueValid)(std::string_view);
  const char* valueTakes;
};

bool IsCommandPrefix(std::string_view text) { return CommandPrefixLetterOf(text) != 0; }
bool IsKeyMode(std::string_view text) { return VtKeysOf(text).has_value(); }
bool IsInputMap(std::string_view text) { return text == kInputMapForm; }
bool IsAPath(std::string_view text) { return !text.empty(); }  // a file the host opens as given

const Option kOptions[] = {
    {"-h", "--help", CommandAction::Help, nullptr, nullptr},
    {"-V", "--version", CommandAction::Version, nullptr, nullptr},
    {"-l", "--list", CommandAction::List, nullptr, nullptr},
    {nullptr, "--mono", CommandAction::Run, "PORTLUX_DISPLAY", "mono"},
    {nullptr, "--no-line-timing", CommandAction::Run, "PORTLUX_LINE_TIMING", "off"},
    {nullptr, "--prefix", CommandAction::Run, "PORTLUX_PREFIX", nullptr, "a prefix", IsCommandPrefix,
     kCommandPrefixForm},
    {nullptr, "--keys", CommandAction::Run, "PORTLUX_KEYS", nullptr, "a key mode", IsKeyMode, kKeyModeForm},
    {"-y", "--yes", CommandAction::Run, "PORTLUX_START", "direct"},
    {nullptr, "--imap", CommandAction::Run, "PORTLUX_IMAP", nullptr, "a map", IsInputMap, kInputMapForm},
    {nullptr, "--capture", CommandAction::Run, "PORTLUX_CAPTURE", nullptr, "a file", IsAPath,
     kCaptureFileForm},
    {nullptr, "--log", CommandAction::Run, "PORTLUX_LOG", nullptr, "a file name", IsAPath, "a file name"},
    {nullptr, "--no-dtr", CommandAction::Run, "PORTLUX_DTR", "off"},
};

bool TakesValue(const Option& option) { return option.action == CommandAction::Run && !option.value; }

// getopt_long's code for kOptions[i]: its short letter, or past every byte
// for an option with only the long form.
constexpr int kLongOnlyCode = 256;
int CodeOf(int index) {
  const char* shortName = kOptions[index].shortName;
  return shortName ? static_cast<unsigned char>(shortName[1]) : kLongOnlyCode + index;
}

const Option* OptionOfCode(int code) {
  for (int i = 0; i < static_cast<int>(std::size(kOptions)); ++i)
    if (CodeOf(i) == code) return &kOptions[i];
  return nullptr;
}

// The short-option string and the long-option array, both from kOptions.
// The string starts with '-' (every other argument comes back as code 1,
// in order, so lines and options are read left to right) and then ':' (a
// missing value comes back as ':', the messages are this reader's own).
struct GetoptTables {
  std::string shortOptions = "-:";
  std::vector<option> longOptions;
};

const GetoptTables& Tables() {
  static const GetoptTables tables = [] {
    GetoptTables built;
    for (int i = 0; i < static_cast<int>(std::size(kOptions)); ++i) {
      const Option& entry = kOptions[i];
      const int hasArg = TakesValue(entry) ? required_argument : no_argument;
      if (entry.shortName) built.shortOptions += std::string(1, entry.shortName[1]) + (hasArg ? ":" : "");
      built.longOptions.push_back({entry.longName + 2, hasArg, nullptr, CodeOf(i)});
    }
    built.longOptions.push_back({nullptr, 0, nullptr, 0});
    return built;
  }();
  return tables;
}

// The long options that `argument` (--NAME or --NAME=VALUE) could stand
// for, when it is the start of more than one; empty otherwise.
std::string AmbiguousNames(std::string_view argument) {
  const std::string_view name = argument.substr(0, argument.find('='));
  std::string names;
  int count = 0;
  for (const Option& entry : kOptions) {
    if (name == entry.longName) return "";
    if (std::string_view(entry.longName).starts_with(name)) {
      names += (count++ ? ", " : "") + std::string(entry.longName);
    }
  }
  return count > 1 ? names : "";
}

CommandLine Failure(std::string message) {
  CommandLine command;
  command.action = CommandAction::Fail;
  command.message = std::move(message);
  return command;
}

// The argument as the user typed it (control bytes escaped, since the
// message goes to a terminal), what is wrong with it, and where to look.
CommandLine BadArgument(std::string_view argument, std::string_view why) {
  return Failure("portlux: \"" + EscapedForTerminal(argument) + "\" " + std::string(why) +
                 ". Try 'portlux --help'");
}

// What is wrong with `value` as the line of COM1 (index 0) or COM2; empty
// when it is a line.
std::string LineProblem(int index, const char* value) {
  const LineMapping mapping = ParseLineMapping(index, value);
  if (mapping.problem.empty()) return "";
  // The mapping reader words its problems for the variable
  // ("PORTLUX_COM1=VALUE needs ..."); the argument is named by BadArgument.
  const std::string prefix = std::string(kLineVariables[index]) + "=" + mapping.text + " ";
  return mapping.problem.starts_with(prefix) ? mapping.problem.substr(prefix.size())
                                             : mapping.problem;
}

}  // namespace

CommandLine ParseCommandLine(int argc, const char* const* argv, const SettingLookup& environment) {
  std::map<std::string, std::string, std::less<>> given;  // variable -> value
  int lines = 0;
  // A line for the next port; the failure when it is none.
  const auto takeLine = [&](const char* text) -> std::optional<CommandLine> {
    const std::string_view argument = text;
    if (argument.empty()) return BadArgument(argument, "is empty, not a line");
    if (lines == 2) return BadArgument(argument, "is a third line; there are two, COM1 and COM2");
    if (std::string why = LineProblem(lines, text); !why.empty()) return BadArgument(argument, why);
    given[kLineVariables[lines++]] = argument;
    return std::nullopt;
  };
  // getopt_long keeps its place in globals: optind 0 starts a fresh
  // reading, and opterr 0 leaves every message to this reader. The
  // strings are only read, never written.
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) args.push_back(const_cast<char*>(argv[i]));
  args.push_back(nullptr);
  const GetoptTables& tables = Tables();
  optind = 0;
  opterr = 0;
  for (;;) {
    const int before = optind == 0 ? 1 : optind;  // the argument being read
    const int code = getopt_long(argc, args.data(), tables.shortOptions.c_str(), tables.longOptions.data(), nullptr);
    if (code == -1) break;
    const std::string_view current = before < argc ? argv[before] : "";
    const bool longForm = current.starts_with("--");
    // The option as typed: --NAME (up to its '='), or -X even in a bundle.
    const std::string typed = longForm ? std::string(current.substr(0, current.find('=')))
                                       : std::string("-") + static_cast<char>(optopt);
    if (code == 1) {
      if (std::optional<CommandLine> failure = takeLine(optarg)) return *failure;
      continue;
    }
    if (code == ':') return BadArgument(typed, "needs a value after it");
    if (code == '?') {
      if (longForm && optopt != 0) return BadArgument(current, "takes no value");
      if (longForm) {
        if (std::string names = AmbiguousNames(current); !names.empty())
          return BadArgument(current, "is the start of more than one option: " + names);
        return BadArgument(current, "is not an option");
      }
      if (current == typed) return BadArgument(typed, "is not an option");
      return BadArgument(typed, "in \"" + EscapedForTerminal(current) + "\" is not an option");
    }
    const Option* option = OptionOfCode(code);
    if (option->action != CommandAction::Run) return CommandLine{.action = option->action};
    if (!TakesValue(*option)) {
      given[option->variable] = option->value;
      continue;
    }
    const std::string_view value = optarg;
    if (!option->valueValid(value))
      return BadArgument(value, std::string("is not ") + option->valueName + " for " + option->longName +
                                    "; it takes " + option->valueTakes);
    given[option->variable] = value;
  }
  // After "--" every argument is a line.
  for (int i = optind; i < argc; ++i)
    if (std::optional<CommandLine> failure = takeLine(argv[i])) return *failure;

  const SettingLookup lookup = [&](const char* name) -> const char* {
    const auto it = given.find(std::string_view(name));
    return it != given.end() ? it->second.c_str() : environment(name);
  };
  std::string error;
  std::optional<HostSettings> settings = ReadHostSettings(lookup, error);
  if (!settings) return Failure(error);
  return CommandLine{.action = CommandAction::Run, .settings = *settings};
}

const char* UsageText() {
  static const std::string text =
      "Usage: portlux [OPTION]... [LINE1 [LINE2]]\n"
      "Serial-line monitor and terminal: every byte received is shown as a\n"
      "character and as hex, with counts; typed keys are sent to the line.\n"
      "LINE1 and LINE2 are the host lines behind COM1 and COM2; they win over\n"
      "PORTLUX_COM1 and PORTLUX_COM2. Unset: /dev/ttyS0 and /dev/ttyS1.\n"
      "\n"
      "A LINE is one of:\n" +
      LineSchemesUsage() +
      "\n"
      "Options:\n"
      "  -h, --help             show this help and exit\n"
      "  -V, --version          show the name and version and exit\n"
      "  -l, --list             list the serial ports of this machine and exit\n"
      "      --mono             monochrome display (PORTLUX_DISPLAY=mono)\n"
      "      --no-line-timing   lines without a wire run at full speed\n"
      "                         (PORTLUX_LINE_TIMING=off)\n"
      "      --prefix C-t       a Ctrl letter after which a letter or digit is\n"
      "                         its Alt key: Ctrl-T h is Alt-H (PORTLUX_PREFIX);\n"
      "                         then Ctrl-B a break, Ctrl-D DTR, Ctrl-R RTS\n"
      "      --keys vt          keys for a Linux target: cursor and function keys\n"
      "                         as an xterm sends them, Backspace 7Fh, Esc to the\n"
      "                         line; Alt-Q exits (PORTLUX_KEYS=vt; pc: PC codes)\n"
      "  -y, --yes              start without the line parameters dialog, with\n"
      "                         PORTLUX.CFG's values or the start values\n"
      "                         (PORTLUX_START=direct)\n"
      "      --imap lfcrlf      a received LF also returns the cursor of the\n"
      "                         ASCII area to column 1 (PORTLUX_IMAP=lfcrlf)\n"
      "      --capture FILE     grab mode (Alt-G) appends to FILE, a path used as\n"
      "                         given, not PORTGRAB.TXT (PORTLUX_CAPTURE)\n"
      "      --log FILE         every byte both ways with its time (PORTLUX_LOG)\n"
      "      --no-dtr           opening the port leaves DTR low; the prefix's\n"
      "                         Ctrl-D still raises it (PORTLUX_DTR=off)\n"
      "\n"
      "On the screen: Alt-H help, Alt-P line parameters, Alt-M macros, Esc exit.\n"
      "The manual page: man portlux\n";
  return text.c_str();
}

std::string VersionText() { return std::string("portlux ") + PORTLUX_VERSION + "\n"; }

int CarryOutCommand(const CommandLine& command) {
  switch (command.action) {
    case CommandAction::Run: return 0;
    case CommandAction::Fail:
      std::fprintf(stderr, "%s\n", command.message.c_str());
      return 2;
    case CommandAction::Help: std::fputs(UsageText(), stdout); break;
    case CommandAction::Version: std::fputs(VersionText().c_str(), stdout); break;
    case CommandAction::List: std::fputs(SerialPortListText(ListSerialPorts()).c_str(), stdout); break;
  }
  // Output that never arrived (a full disk) is no success.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "portlux: the output could not be written: %s\n", ErrorText(errno).c_str());
    return 1;
  }
  return 0;
}
