// The host's settings, read once at start: which host line each COM port
// maps (PORTLUX_COM1, PORTLUX_COM2), the monochrome display
// (PORTLUX_DISPLAY), line timing (PORTLUX_LINE_TIMING), the command
// prefix of the keys (PORTLUX_PREFIX), the vt keys (PORTLUX_KEYS), a start
// without the line parameters dialog (PORTLUX_START), the input map of
// the ASCII area (PORTLUX_IMAP), the capture file (PORTLUX_CAPTURE), the
// session log (PORTLUX_LOG) and DTR left low at open (PORTLUX_DTR). They
// come from
// the command line (command_line.h) with the environment as the fallback;
// the rest of the host takes them from here and never reads the environment
// itself.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>

struct HostSettings {
  std::optional<std::string> lineMapping[2];  // unset: the port's default device
  bool mono = false;        // PORTLUX_DISPLAY=mono
  bool lineTiming = true;   // PORTLUX_LINE_TIMING=off lifts it
  char commandPrefix = 0;   // PORTLUX_PREFIX=C-t gives 't'; 0: no prefix
  bool vtKeys = false;      // PORTLUX_KEYS=vt; pc is the default
  bool directStart = false; // PORTLUX_START=direct
  bool imapLfCrLf = false;  // PORTLUX_IMAP=lfcrlf
  std::string captureFile;  // PORTLUX_CAPTURE=FILE, a host path; "": PORTGRAB.TXT
  std::string logPath;      // PORTLUX_LOG=FILE, the session log; empty: none
  bool programDtr = true;   // PORTLUX_DTR=off: opening the port leaves DTR low
  // PORTLUX_TEST_NAMESERVER=IPv4:PORT, for tests only: tcp: lines look
  // their names up there alone (a test's socket that never answers).
  std::string testNameserver;
};

// A setting by its variable's name; nullptr when it is not set. The
// command line puts its own values in front of the environment this way,
// so both are checked by the same rules.
using SettingLookup = std::function<const char*(const char* name)>;

// The keys' mode as the user writes it: "vt" gives true, "pc" false,
// anything else nullopt. kKeyModeForm says so in messages.
std::optional<bool> VtKeysOf(std::string_view text);
constexpr const char* kKeyModeForm = "pc or vt";
// What --capture takes: any path but an empty one (an empty
// PORTLUX_CAPTURE is unset, as every variable's empty value is).
constexpr const char* kCaptureFileForm = "a file's path";

// The process environment as a SettingLookup.
const char* EnvironmentSetting(const char* name);

// The settings `lookup` gives. An invalid value gives nullopt with `error`
// naming the variable, its value and what it takes. Changes nothing.
std::optional<HostSettings> ReadHostSettings(const SettingLookup& lookup, std::string& error);

// Makes `settings` the ones the host runs with.
void UseHostSettings(const HostSettings& settings);

// The settings the host runs with (defaults until UseHostSettings).
const HostSettings& CurrentHostSettings();
