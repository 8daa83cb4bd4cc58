// Every option --help lists is an option the command line takes, and the
// README and the manual page name it and the variable it stands for, so the
// three never disagree on what a user can write.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/host/command_line.h"
#include "tests/host/documents.h"

namespace {

struct ListedOption {
  std::string shortName;  // empty: none
  std::string longName;
  std::string value;      // the example value --help shows; empty: none
  std::string variable;   // the PORTLUX_ variable named beside it; empty: none
};

// The option lines of --help ("  -y, --yes  ...", "      --keys vt  ...") with
// the variable that the description, on its lines, names.
std::vector<ListedOption> OptionsOfTheHelp() {
  const std::string usage = UsageText();
  const std::regex optionLine(R"(^  (?:(-[A-Za-z]), |    )(--[a-z-]+)(?: ([A-Za-z0-9-]+))?  +(.*)$)");
  const std::regex variable(R"(\((PORTLUX_[A-Z_0-9]+))");
  std::vector<ListedOption> options;
  std::istringstream lines(usage);
  std::string line;
  bool inOptions = false;
  while (std::getline(lines, line)) {
    if (line == "Options:") inOptions = true;
    if (!inOptions) continue;
    std::smatch m;
    if (std::regex_match(line, m, optionLine)) {
      options.push_back({m[1], m[2], m[3], ""});
    } else if (line.empty()) {
      inOptions = !options.empty() ? false : inOptions;
    }
    std::smatch v;
    if (!options.empty() && options.back().variable.empty() && std::regex_search(line, v, variable))
      options.back().variable = v[1];
  }
  return options;
}

TEST(OptionDocs, EveryOptionOfTheHelpIsTakenAndNamedInTheReadmeAndTheManualPage) {
  const std::vector<ListedOption> options = OptionsOfTheHelp();
  ASSERT_GE(options.size(), 5u) << UsageText();
  const std::string readme = Readme();
  const std::string manual = RenderedManualPage();
  ASSERT_FALSE(manual.empty()) << "groff rendered nothing";
  for (const ListedOption& o : options) {
    SCOPED_TRACE(o.longName);
    std::vector<std::string> argv{"portlux", o.longName};
    if (!o.value.empty()) argv.push_back(o.value);
    std::vector<const char*> args;
    for (const std::string& a : argv) args.push_back(a.c_str());
    const CommandLine command =
        ParseCommandLine(static_cast<int>(args.size()), args.data(), [](const char*) { return nullptr; });
    EXPECT_NE(command.action, CommandAction::Fail) << command.message;

    EXPECT_NE(readme.find("`" + o.longName), std::string::npos) << "README misses " << o.longName;
    EXPECT_NE(manual.find(o.longName), std::string::npos) << "the manual page misses " << o.longName;
    if (!o.shortName.empty()) {
      EXPECT_NE(manual.find(o.shortName + ", " + o.longName), std::string::npos)
          << "the manual page misses " << o.shortName;
    }
    if (!o.variable.empty()) {
      EXPECT_NE(readme.find("`" + o.variable), std::string::npos) << "README misses " << o.variable;
      EXPECT_NE(manual.find(o.variable), std::string::npos) << "the manual page misses " << o.variable;
    }
  }
}

}  // namespace
