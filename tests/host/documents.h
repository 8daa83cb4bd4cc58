// The project's own documents as the tests that check them read them: the
// README as it stands, and the manual page rendered to plain text in one
// long line per paragraph (as man shows it, without the wrapping).
#pragma once
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

inline std::string ReadWhole(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline std::string Readme() { return ReadWhole(PORTLUX_SOURCE_DIR "/README.md"); }

inline std::string RenderedManualPage() {
  const std::string command = "groff -man -Tascii -P-cbou -rLL=250n " PORTLUX_SOURCE_DIR "/man/portlux.1 2>/dev/null";
  std::string text;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
    pclose(pipe);
  }
  return text;
}
