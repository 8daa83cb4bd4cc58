// The command line, read by the platform before the program starts (the
// program itself takes no arguments):
//
//   portlux [OPTION]... [LINE1 [LINE2]]
//
// LINE1 and LINE2 map COM1 and COM2 in the syntax of PORTLUX_COM1 and
// PORTLUX_COM2; --mono stands for PORTLUX_DISPLAY=mono,
// --no-line-timing for PORTLUX_LINE_TIMING=off, --prefix C-t (or
// --prefix=C-t) for PORTLUX_PREFIX=C-t, --keys vt for PORTLUX_KEYS=vt,
// -y (--yes) for PORTLUX_START=direct, --imap lfcrlf for
// PORTLUX_IMAP=lfcrlf and --capture FILE for PORTLUX_CAPTURE=FILE. What the
// command line gives
// wins over the environment, which supplies the rest: the arguments are
// laid over the environment as the values of those variables, and the one
// reader of host_settings checks both alike.
//
// Arguments are read left to right with getopt_long, options anywhere:
// short options bundle (-yl), a long option may be shortened to any start
// that names only it (--lis), its value follows as --prefix C-t or
// --prefix=C-t, and "--" ends the options. --help, --version and --list end the reading there, before the
// environment is looked at, so a bad variable never hides the help. A line
// that cannot be understood, an empty argument, a third line and an unknown
// option are errors here (exit 2 before the terminal is touched), unlike a
// bad PORTLUX_COMn, which runs as a line with nothing connected whose
// status row says what is wrong: an argument was typed just now, by the
// user who reads the message.
#pragma once
#include <string>

#include "platform/host/host_settings.h"

enum class CommandAction { Run, Help, Version, List, Fail };

struct CommandLine {
  CommandAction action = CommandAction::Run;
  HostSettings settings;  // Run: the command line over the environment
  std::string message;    // Fail: one line, without its line end
};

// `argv[0]` is the program's name and is not read.
CommandLine ParseCommandLine(int argc, const char* const* argv, const SettingLookup& environment);

// The usage that --help prints, and the name and version --version prints.
const char* UsageText();
std::string VersionText();

// Carries out Help, Version, List and Fail (printing to standard output,
// the error to standard error) and gives the exit status: 0, or 2 for Fail.
int CarryOutCommand(const CommandLine& command);
