// Reads the command line into the host's settings or one of the actions
// that end before the program starts (see the header).
#include "platform/host/command_line.h"

#include <cerrno>
#include <cstdio>
#include <map>
#include <optional>
#include <string_view>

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
};

bool TakesValue(const Option& option) { return option.action == CommandAction::Run && !option.value; }

// The option `argument` names; for an option with a value written
// --name=VALUE, `inlineValue` is set to what follows the '='.
const Option* FindOption(std::string_view argument, std::optional<std::string_view>& inlineValue) {
  for (const Option& option : kOptions) {
    if (argument == option.longName || (option.shortName && argument == option.shortName))
      return &option;
    const std::string_view name = option.longName;
    if (TakesValue(option) && argument.size() > name.size() && argument.starts_with(name) &&
        argument[name.size()] == '=') {
      inlineValue = argument.substr(name.size() + 1);
      return &option;
    }
  }
  return nullptr;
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
                 "; try --help");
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
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (!optionsEnded && argument == "--") {
      optionsEnded = true;
      continue;
    }
    if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
      std::optional<std::string_view> value;
      const Option* option = FindOption(argument, value);
      if (!option) return BadArgument(argument, "is not an option");
      if (option->action != CommandAction::Run) return CommandLine{.action = option->action};
      if (!TakesValue(*option)) {
        given[option->variable] = option->value;
        continue;
      }
      if (!value && i + 1 == argc) return BadArgument(argument, "needs a value after it");
      if (!value) value = argv[++i];
      if (!option->valueValid(*value))
        return BadArgument(*value, std::string("is not ") + option->valueName + " for " + option->longName +
                                       "; it takes " + option->valueTakes);
      given[option->variable] = *value;
      continue;
    }
    if (argument.empty()) return BadArgument(argument, "is empty, not a line");
    if (lines == 2) return BadArgument(argument, "is a third line; there are two, COM1 and COM2");
    if (std::string why = LineProblem(lines, argv[i]); !why.empty())
      return BadArgument(argument, why);
    given[kLineVariables[lines++]] = argument;
  }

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
      "                         its Alt key: Ctrl-T h is Alt-H (PORTLUX_PREFIX)\n"
      "      --keys vt          keys for a Linux target: cursor and function keys\n"
      "                         as an xterm sends them, Backspace 7Fh, Esc to the\n"
      "                         line; Alt-Q exits (PORTLUX_KEYS=vt; pc: PC codes)\n"
      "  -y, --yes              start without the line parameters dialog, with\n"
      "                         PORTLUX.CFG's values or the start values\n"
      "                         (PORTLUX_START=direct)\n"
      "      --imap lfcrlf      a received LF also returns the cursor of the\n"
      "                         ASCII area to column 1 (PORTLUX_IMAP=lfcrlf)\n"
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
