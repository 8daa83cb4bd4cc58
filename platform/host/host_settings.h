// The host's settings, read once at start from the environment: which host
// line each COM port maps (PORTLUX_COM1, PORTLUX_COM2), the monochrome
// display (PORTLUX_DISPLAY) and line timing (PORTLUX_LINE_TIMING). The rest
// of the host takes them from here and never reads the environment itself.
#pragma once
#include <optional>
#include <string>

struct HostSettings {
  std::optional<std::string> lineMapping[2];  // unset: the port's default device
  bool mono = false;        // PORTLUX_DISPLAY=mono
  bool lineTiming = true;   // PORTLUX_LINE_TIMING=off lifts it
  // PORTLUX_TEST_NAMESERVER=IPv4:PORT, for tests only: tcp: lines look
  // their names up there alone (a test's socket that never answers).
  std::string testNameserver;
};

// The settings of this process's environment. An invalid value gives
// nullopt with `error` naming the variable, its value and what it takes.
std::optional<HostSettings> ReadHostSettings(std::string& error);

// The settings read at start (defaults until ReadHostSettings has run).
const HostSettings& CurrentHostSettings();
