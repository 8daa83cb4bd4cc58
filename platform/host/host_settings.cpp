/*
 * Turns the PORTLUX_ variables into one HostSettings value and holds the value the host runs with.
 * ReadHostSettings fills a fresh value from the lookup it is given and stops at the first invalid
 * variable, so a failure leaves the settings in force untouched. UseHostSettings then copies a
 * finished value into `current`, which CurrentHostSettings hands out by reference.
 */
#include "platform/host/host_settings.h"

#include <cstdlib>

#include "platform/host/line_texts.h"
#include "platform/host/name_lookup.h"
#include "platform/pc/command_prefix.h"
#include "platform/pc/input_map.h"

namespace {

HostSettings current;

// A variable that is unset or empty counts as unset.
const char* Variable(const SettingLookup& lookup, const char* name) {
  const char* value = lookup(name);
  return value && *value ? value : nullptr;
}

// The value is escaped because it is the user's and may hold control bytes. PORTLUX_KEYS=xt gives:
// portlux: PORTLUX_KEYS="xt" is not valid; it takes pc or vt.
std::string Invalid(const char* name, const char* value, const char* takes) {
  return std::string("portlux: ") + name + "=\"" + EscapedForTerminal(value) +
         "\" is not valid; it takes " + takes;
}

// A variable that takes on or off: `off` clears `setting`, `on` or unset
// leave it; anything else is the error, and false.
bool ReadOnOff(const SettingLookup& lookup, const char* name, bool& setting, std::string& error) {
  const char* text = Variable(lookup, name);
  if (!text) return true;
  // Copied into a string so that == compares characters; on the bare pointer it would compare
  // addresses.
  const std::string value = text;
  if (value == "off") setting = false;
  else if (value != "on") {
    error = Invalid(name, text, "on or off");
    return false;
  }
  return true;
}

}  // namespace

std::optional<bool> VtKeysOf(std::string_view text) {
  if (text == "vt") return true;
  if (text == "pc") return false;
  return std::nullopt;
}

const char* EnvironmentSetting(const char* name) { return std::getenv(name); }

std::optional<HostSettings> ReadHostSettings(const SettingLookup& lookup, std::string& error) {
  HostSettings settings;
  const char* names[2] = {"PORTLUX_COM1", "PORTLUX_COM2"};
  for (int i = 0; i < 2; ++i) {
    // Asks the lookup directly, so an empty value is stored as set. ParseLineMapping treats it
    // like null and gives the default device; it also judges the form, which is not checked here.
    if (const char* value = lookup(names[i])) settings.lineMapping[i] = value;
  }
  if (const char* display = Variable(lookup, "PORTLUX_DISPLAY")) {
    std::string value = display;
    if (value == "mono") settings.mono = true;
    else if (value != "colour" && value != "color") {
      error = Invalid("PORTLUX_DISPLAY", display, "mono or colour");
      return std::nullopt;
    }
  }
  if (!ReadOnOff(lookup, "PORTLUX_LINE_TIMING", settings.lineTiming, error)) return std::nullopt;
  if (const char* prefix = Variable(lookup, "PORTLUX_PREFIX")) {
    settings.commandPrefix = CommandPrefixLetterOf(prefix);
    // 0 is both "no prefix" and the parser's failure, so it is an error only here, where the
    // variable is known to be set.
    if (settings.commandPrefix == 0) {
      error = Invalid("PORTLUX_PREFIX", prefix, kCommandPrefixForm);
      return std::nullopt;
    }
  }
  if (!ReadOnOff(lookup, "PORTLUX_DTR", settings.programDtr, error)) return std::nullopt;
  if (const char* start = Variable(lookup, "PORTLUX_START")) {
    std::string value = start;
    if (value == "direct") settings.directStart = true;
    else if (value != "dialog") {
      error = Invalid("PORTLUX_START", start, "direct or dialog");
      return std::nullopt;
    }
  }
  if (const char* keys = Variable(lookup, "PORTLUX_KEYS")) {
    const std::optional<bool> vt = VtKeysOf(keys);
    // Tests whether there is an answer, not which: "pc" gives an optional holding false, which
    // passes.
    if (!vt) {
      error = Invalid("PORTLUX_KEYS", keys, kKeyModeForm);
      return std::nullopt;
    }
    settings.vtKeys = *vt;
  }
  if (const char* map = Variable(lookup, "PORTLUX_IMAP")) {
    if (std::string(map) != kInputMapForm) {
      error = Invalid("PORTLUX_IMAP", map, kInputMapForm);
      return std::nullopt;
    }
    settings.imapLfCrLf = true;
  }
  if (const char* capture = Variable(lookup, "PORTLUX_CAPTURE")) settings.captureFile = capture;

  if (const char* logPath = Variable(lookup, "PORTLUX_LOG")) settings.logPath = logPath;
  if (const char* nameserver = Variable(lookup, "PORTLUX_TEST_NAMESERVER")) {
    sockaddr_in address{};
    // Parsed only to check the form; the text itself is what is kept.
    if (!ParseNameserver(nameserver, address)) {
      error = Invalid("PORTLUX_TEST_NAMESERVER", nameserver,
                      "an IPv4 address and a port, e.g. 127.0.0.1:5353");
      return std::nullopt;
    }
    settings.testNameserver = nameserver;
  }
  return settings;
}

void UseHostSettings(const HostSettings& settings) { current = settings; }

const HostSettings& CurrentHostSettings() { return current; }
