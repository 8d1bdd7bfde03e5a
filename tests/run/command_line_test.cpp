/*
 * Checks the command line parser through a table of argument lists. Each list goes through
 * ParseCommandLine, and Summary flattens the result into one string, so a single comparison covers
 * the action, the flags and the unknown option together.
 */
#include "run/command_line.h"

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace kudo {
namespace {

// What a command line asks for, in one line: the action, then the flags
// set and the unknown option.
std::string Summary(const CommandLine& line) {
  std::string summary;
  switch (line.action) {
    case CommandLine::Action::kRun:
      summary = "run";
      break;
    case CommandLine::Action::kHelp:
      summary = "help";
      break;
    case CommandLine::Action::kVersion:
      summary = "version";
      break;
    case CommandLine::Action::kUnknownOption:
      summary = "unknown '" + line.unknownOption + "'";
      break;
    // The table expects this text alone for "--dry-run=", so dryRun must stay unset when the
    // folder is empty.
    case CommandLine::Action::kNoDryRunFolder:
      summary = "no dry-run folder";
      break;
  }
  // Flags are added whatever the action, so those read before a stop still show: "-nx" gives
  // "unknown '-x' dry-run".
  if (line.dryRun) summary += " dry-run";
  // Tested apart from dryRun, so a folder set without the flag would show as "run=/tmp/x" and fail
  // the comparison.
  if (!line.dryRunFolder.empty()) summary += "=" + line.dryRunFolder;
  if (line.rescore) summary += " rescore";
  if (line.catchUp) summary += " catch-up";
  return summary;
}

// The first help, version or unknown option decides the action, and later arguments change
// nothing: "--version" before "--help" stays "version".
TEST(CommandLine, TakesTheArgumentsInOrderAsGetoptLongWould) {
  const struct {
    std::vector<std::string_view> arguments;
    std::string expected;
  } cases[] = {
      {{}, "run"},
      {{"EVENT", "42", ""}, "run"},
      {{"-n"}, "run dry-run"},
      {{"--dry-run"}, "run dry-run"},
      {{"--dry-run=/tmp/x=y"}, "run dry-run=/tmp/x=y"},
      {{"--dry-run", "/tmp/x"}, "run dry-run"},  // the value goes only after "="
      {{"--rescore", "--catch-up"}, "run rescore catch-up"},
      {{"-nn", "--catch-up"}, "run dry-run catch-up"},
      {{"-n", "--", "--help", "-x"}, "run dry-run"},
      {{"-h"}, "help"},
      {{"-nh"}, "help dry-run"},
      {{"--help", "-x"}, "help"},
      {{"EVENT", "/?"}, "help"},
      {{"/H"}, "help"},
      {{"/Help"}, "help"},
      {{"--version", "--help"}, "version"},
      {{"--dry"}, "unknown '--dry'"},
      {{"--re"}, "unknown '--re'"},
      {{"--dry-run="}, "no dry-run folder"},
      {{"--rescore=1"}, "unknown '--rescore=1'"},
      {{"--help=x"}, "unknown '--help=x'"},
      {{"---x"}, "unknown '---x'"},
      {{"-nx", "--help"}, "unknown '-x' dry-run"},
      {{"-?"}, "unknown '-?'"},
      {{"-:"}, "unknown '-:'"},
      {{"EVENT", "-"}, "unknown '-'"},
      {{"/x", "--verbose", "--help"}, "unknown '--verbose'"},
  };
  for (const auto& c : cases) {
    std::string shown;
    // The quotes keep an empty argument visible in the failure message.
    for (std::string_view argument : c.arguments) shown += " '" + std::string(argument) + "'";
    EXPECT_EQ(Summary(ParseCommandLine(c.arguments)), c.expected) << "kudo" << shown;
  }
}

}  // namespace
}  // namespace kudo
