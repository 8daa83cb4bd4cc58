// Parameters put into terminfo strings here must give what ncurses' own
// tiparm gives, for the capabilities frames are written with, in every
// terminfo entry on this machine, and for the parts of the language that
// those entries may not use.
#include "platform/host/capability_format.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/host/curses_wide.h"
#include "platform/host/terminal_codes.h"

namespace {

// The names of the terminfo entries in the system's folders.
std::set<std::string> TerminfoEntries() {
  std::set<std::string> names;
  for (const char* folder : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) {
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error))
      if (entry.is_regular_file() && entry.path().parent_path().filename().string().size() <= 2)
        names.insert(entry.path().filename().string());
  }
  return names;
}

// tiparm's result, or "" where it gives none.
std::string Tiparm(const std::string& capability, int first, int second) {
  const char* text = tiparm(capability.c_str(), first, second);
  return text ? text : "";
}

const int kValues[] = {0, 1, 7, 8, 9, 15, 16, 23, 24, 25, 79, 99, 255};

TEST(CapabilityFormat, GivesWhatTiparmGivesInEveryEntry) {
  // Addresses and regions (two numbers), shapes and colours (one).
  const char* twoNumbers[] = {"cup", "csr"};
  const char* oneNumber[] = {"Ss", "setaf", "setab", "setf", "setb", "hpa", "vpa", "cuf", "ech"};
  const std::set<std::string> entries = TerminfoEntries();
  // The terminal types the program is tried on must be among them.
  for (const char* term : {"xterm-256color", "xterm", "tmux-256color", "vt100", "linux", "vt52"})
    ASSERT_TRUE(entries.count(term)) << term << " is not in the terminfo folders";
  int compared = 0;
  for (const std::string& term : entries) {
    int found = 0;
    if (setupterm(term.c_str(), STDERR_FILENO, &found) != OK) continue;
    for (const char* name : twoNumbers) {
      const std::string capability = Capability(name);
      if (capability.empty()) continue;
      for (const int first : kValues)
        for (const int second : kValues) {
          ASSERT_EQ(FormatCapability(capability, first, second), Tiparm(capability, first, second))
              << term << " " << name << " (" << first << ", " << second << ")";
          ++compared;
        }
    }
    for (const char* name : oneNumber) {
      const std::string capability = Capability(name);
      if (capability.empty()) continue;
      for (const int value : kValues) {
        ASSERT_EQ(FormatCapability(capability, value), Tiparm(capability, value, 0))
            << term << " " << name << " (" << value << ")";
        ++compared;
      }
    }
    del_curterm(cur_term);
  }
  EXPECT_GT(compared, 0);
}

// The rest of the language, in strings of its own.
TEST(CapabilityFormat, GivesWhatTiparmGivesForEachOperator) {
  const std::vector<std::string> strings = {
      "%p1%c%p2%c",                                 // 0 as a character: 80h
      "%p1%{32}%+%c",                               // a constant
      "%p1%' '%+%c%p2%'!'%-%c",                     // character constants
      "%p1%:-5d|%p2%#x|%p1%5.3d|%p2%o|%p1%X|%p2% d",  // printf's flags, width, precision
      "%p1%p2%*%d %p1%p2%/%d %p1%p2%m%d %p2%p1%-%d",  // arithmetic, a division by 0
      "%p1%p2%&%d %p1%p2%|%d %p1%p2%^%d %p1%~%d %p1%!%d",
      "%p1%p2%=%d%p1%p2%<%d%p1%p2%>%d%p1%p2%A%d%p1%p2%O%d",
      "%p1%Pa%p2%PZ%gZ%ga%-%d",                     // variables
      "%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m",  // else-if
      "%?%p1%t%?%p2%tboth%eone%;%eneither%;",       // nested
      "%%%i%p1%d;%p2%d",                            // a percent sign, counting from one
  };
  for (const std::string& s : strings)
    for (const int first : kValues)
      for (const int second : kValues)
        ASSERT_EQ(FormatCapability(s, first, second), Tiparm(s, first, second))
            << "\"" << s << "\" (" << first << ", " << second << ")";
}

}  // namespace
