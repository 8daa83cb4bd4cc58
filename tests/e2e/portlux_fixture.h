// A fresh `portlux` per test: its own working folder (no settings or macro
// file), its own terminal, COM1 mapped to a pty the test holds and COM2 to
// nothing.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/line_pty.h"
#include "tests/e2e/vterm_session.h"
#include "tests/support/scratch_folder.h"

// PC text colours.
constexpr int kBlack = 0;
constexpr int kLightGrey = 7;
constexpr int kWhite = 15;

constexpr const char* kStatusKeys = " Alt-H:Help   Alt-1 thru Alt-0:Macros   Esc:Exit   Echo:";
// Screen columns of the status line's count fields (row 13).
constexpr int kInColumn = 64;
constexpr int kOutColumn = 74;

struct RunOptions {
  std::string com1;           // empty: the test's pty
  std::string com2 = "none";  // PORTLUX_COM2
  std::string timing = "off"; // PORTLUX_LINE_TIMING; empty: unset (timing on)
  std::optional<std::string> term = "xterm-256color";  // TERM; nullopt: unset
  std::string lang = "C.UTF-8";                        // LANG
  std::vector<std::string> env;  // more "NAME=value"
  std::string program;           // run instead of portlux (a shell to start it from)
  int cols = 80;
  int rows = 26;
};

class PortluxE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.Ok());
    ASSERT_TRUE(line_.Ok()) << "no pty for COM1";
  }

  testing::AssertionResult Start(const RunOptions& options = {}) {
    std::vector<std::string> env = {
        "LANG=" + options.lang, "PATH=/usr/bin:/bin", "HOME=" + dir_,
        "PORTLUX_COM1=" + (options.com1.empty() ? line_.SlavePath() : options.com1),
        "PORTLUX_COM2=" + options.com2};
    if (options.term) env.push_back("TERM=" + *options.term);
    if (!options.timing.empty()) env.push_back("PORTLUX_LINE_TIMING=" + options.timing);
    env.insert(env.end(), options.env.begin(), options.env.end());
    const std::string program = options.program.empty() ? PORTLUX_BINARY : options.program;
    // Outside UTF-8 the frames are the terminal's single line drawing.
    lastCorner_ = options.lang.find("UTF-8") != std::string::npos ? "╝" : "┘";
    return term_.Start(program, env, dir_, options.cols, options.rows);
  }

  // The terminal session starts a program without arguments, so a script
  // in the test's folder gives them (and `redirect`, a shell redirection).
  testing::AssertionResult StartWith(const std::vector<std::string>& args, RunOptions options = {},
                                     const std::string& redirect = "") {
    const std::string script = dir_ + "/start-portlux.sh";
    {
      std::ofstream out(script);
      out << "#!/bin/sh\nexec " << ShellQuoted(PORTLUX_BINARY);
      for (const std::string& arg : args) out << " " << ShellQuoted(arg);
      out << " " << redirect << "\n";
    }
    if (chmod(script.c_str(), 0755) != 0) return testing::AssertionFailure() << "chmod " << script;
    options.program = script;
    return Start(options);
  }
  static std::string ShellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
  }

  // The parameters dialog of the banner, each field confirmed with Enter,
  // up to the main screen. A build without the dialog goes straight to the
  // main screen.
  testing::AssertionResult PassStartupDialog() {
    static const char* const kPrompts[] = {
        " Communications port number (1 or 2): ", " Baud rate (75-19200): ",
        " Number of data bits (6, 7, 8): ",       " Data parity (O, E, N): ",
        " Number of stop bits (1, 2): ",          " Intercharacter delay for macros/files:"};
    const std::string first = kPrompts[0];
    testing::AssertionResult up = term_.WaitFor(
        [&] {
          return term_.TextAt(13, 14, static_cast<int>(first.size())) == first ||
                 term_.TextAt(13, 1, 56) == kStatusKeys;
        },
        "the parameters dialog or the main screen");
    if (!up) return up;
    if (term_.TextAt(13, 1, 56) == kStatusKeys) return MainScreenDrawn();
    int row = 13;
    for (const char* prompt : kPrompts) {
      testing::AssertionResult shown = term_.WaitForText(row++, 14, prompt);
      if (!shown) return shown;
      term_.Type("\r");
    }
    return MainScreenDrawn();
  }

  // The terminal draws top to bottom: the status line first, the hex
  // area's bottom corner last.
  testing::AssertionResult MainScreenDrawn() {
    testing::AssertionResult status = term_.WaitForText(13, 1, kStatusKeys);
    if (!status) return status;
    return term_.WaitForText(25, 78, lastCorner_);
  }

  testing::AssertionResult StartToMainScreen(const RunOptions& options = {}) {
    testing::AssertionResult started = Start(options);
    if (!started) return started;
    return PassStartupDialog();
  }

  // The program has taken COM1 (raw mode) and may be sent to.
  testing::AssertionResult WaitForLineOpen() {
    return term_.WaitFor([&] { return !(line_.Termios().c_lflag & ICANON); },
                         "COM1 in raw mode");
  }

  // Everything the program sent on COM1 so far.
  const std::string& LineReceived() {
    line_.Drain(&received_);
    return received_;
  }
  testing::AssertionResult WaitForLineBytes(const std::string& expected) {
    testing::AssertionResult r = term_.WaitFor([&] { return LineReceived() == expected; },
                                               Printable(expected) + " on COM1");
    if (!r) r << "COM1 received " << Printable(received_);
    return r;
  }
  static std::string Printable(const std::string& bytes) {
    std::string out = "\"";
    for (unsigned char c : bytes) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += (c >= 0x20 && c < 0x7F) ? std::string(1, static_cast<char>(c)) : std::string(hex);
    }
    return out + "\"";
  }

  testing::AssertionResult WaitForCount(int column, const char* text) {
    return term_.WaitForText(13, column, text);
  }

  // The program goes on after a failure it survived: "after" from the far
  // end is counted (In at `countAfter`), a typed key reaches COM1, and Esc
  // ends it with status 0.
  testing::AssertionResult GoesOnThenEscEnds(const char* countAfter) {
    line_.Write("after");
    if (auto r = WaitForCount(kInColumn, countAfter); !r) return r;
    term_.Type("k");
    if (auto r = WaitForLineBytes("k"); !r) return r;
    term_.Type("\x1b");
    ExitStatus status;
    if (auto r = term_.WaitForExit(&status); !r) return r;
    if (!status.exited || status.code != 0)
      return testing::AssertionFailure() << "ended " << testing::PrintToString(status);
    return testing::AssertionSuccess();
  }

  // The user's terminal is as it was before the program started.
  void ExpectTerminalRestored() {
    const termios& before = term_.InitialTermios();
    const termios now = term_.CurrentTermios();
    EXPECT_EQ(now.c_iflag, before.c_iflag);
    EXPECT_EQ(now.c_oflag, before.c_oflag);
    EXPECT_EQ(now.c_cflag, before.c_cflag);
    EXPECT_EQ(now.c_lflag, before.c_lflag);
    EXPECT_TRUE(now.c_lflag & ICANON);
    EXPECT_TRUE(now.c_lflag & ECHO);
    EXPECT_TRUE(now.c_lflag & ISIG);
    EXPECT_FALSE(term_.AltScreen()) << "left in the alternate screen";
    EXPECT_TRUE(term_.CursorVisible()) << "cursor left hidden";
  }

  // COM1 is free for others and has its own settings back.
  void ExpectLineReleased() {
    EXPECT_EQ(line_.ExclusiveFlag(), 0) << "COM1 still held with TIOCEXCL";
    EXPECT_TRUE(line_.CanLock()) << "COM1 still locked with flock";
    const termios& before = line_.InitialTermios();
    const termios now = line_.Termios();
    EXPECT_EQ(now.c_iflag, before.c_iflag) << "COM1's settings not restored";
    EXPECT_EQ(now.c_oflag, before.c_oflag) << "COM1's settings not restored";
    EXPECT_EQ(now.c_cflag, before.c_cflag) << "COM1's settings not restored";
    EXPECT_EQ(now.c_lflag, before.c_lflag) << "COM1's settings not restored";
  }

  ScratchFolder folder_;  // removed once the program and its terminal are gone
  const std::string& dir_ = folder_.path();
  LinePty line_;
  VtermSession term_;
  std::string received_;
  const char* lastCorner_ = "╝";  // the hex area's, as the last Start draws it
};
