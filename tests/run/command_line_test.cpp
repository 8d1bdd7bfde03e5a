#include "run/command_line.h"

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace kudo {
namespace {

using Action = CommandLine::Action;

struct Case {
  std::vector<std::string_view> arguments;
  Action action;
  bool dryRun = false;
  std::string dryRunFolder;
  bool rescore = false;
  bool catchUp = false;
  std::string unknownOption;
};

TEST(CommandLine, TakesTheArgumentsInOrderAsGetoptLongWould) {
  const Case cases[] = {
      {{}, Action::kRun},
      {{"EVENT", "42", ""}, Action::kRun},
      {{"-n"}, Action::kRun, true},
      {{"--dry-run"}, Action::kRun, true},
      {{"--dry-run=/tmp/x=y"}, Action::kRun, true, "/tmp/x=y"},
      {{"--dry-run", "/tmp/x"}, Action::kRun, true},  // the value goes only after "="
      {{"--rescore", "--catch-up"}, Action::kRun, false, "", true, true},
      {{"-nn", "--catch-up"}, Action::kRun, true, "", false, true},
      {{"-n", "--", "--help", "-x"}, Action::kRun, true},
      {{"-h"}, Action::kHelp},
      {{"-nh"}, Action::kHelp, true},
      {{"--help", "-x"}, Action::kHelp},
      {{"EVENT", "/?"}, Action::kHelp},
      {{"/H"}, Action::kHelp},
      {{"/Help"}, Action::kHelp},
      {{"--version", "--help"}, Action::kVersion},
      {{"--dry"}, Action::kUnknownOption, false, "", false, false, "--dry"},
      {{"--re"}, Action::kUnknownOption, false, "", false, false, "--re"},
      {{"--dry-run="}, Action::kNoDryRunFolder, false, "", false, false, ""},
      {{"--rescore=1"}, Action::kUnknownOption, false, "", false, false, "--rescore=1"},
      {{"--help=x"}, Action::kUnknownOption, false, "", false, false, "--help=x"},
      {{"---x"}, Action::kUnknownOption, false, "", false, false, "---x"},
      {{"-nx", "--help"}, Action::kUnknownOption, true, "", false, false, "-x"},
      {{"-?"}, Action::kUnknownOption, false, "", false, false, "-?"},
      {{"-:"}, Action::kUnknownOption, false, "", false, false, "-:"},
      {{"EVENT", "-"}, Action::kUnknownOption, false, "", false, false, "-"},
      {{"/x", "--verbose", "--help"}, Action::kUnknownOption, false, "", false, false, "--verbose"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (std::string_view argument : c.arguments) shown += " '" + std::string(argument) + "'";
    SCOPED_TRACE(shown);
    const CommandLine line = ParseCommandLine(c.arguments);
    EXPECT_EQ(line.action, c.action);
    EXPECT_EQ(line.dryRun, c.dryRun);
    EXPECT_EQ(line.dryRunFolder, c.dryRunFolder);
    EXPECT_EQ(line.rescore, c.rescore);
    EXPECT_EQ(line.catchUp, c.catchUp);
    EXPECT_EQ(line.unknownOption, c.unknownOption);
  }
}

}  // namespace
}  // namespace kudo
