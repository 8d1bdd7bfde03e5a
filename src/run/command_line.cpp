#include "run/command_line.h"

#include "platform/cp437.h"
#include "run/version.h"

namespace kudo {

namespace {

constexpr const char* kUsage =
    "Usage: kudo\n"
    "\n"
    "Runs the day's message-posting contest for the board in the current\n"
    "directory: scores yesterday's posts, updates the totals in KUDO.DAT,\n"
    "and writes the standings bulletin, the failed ratio info file and the\n"
    "run log KUDO.LOG. The contest is set up in KUDO.CFG.\n"
    "\n"
    "Run it once a day, in the board's home directory (the folder holding\n"
    "MAIN.CFG). It reads no keyboard input and ignores other arguments.\n"
    "\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Environment: KUDO_DRIVE_C (and _A to _Z) names the folder that stands\n"
    "for a DOS drive letter in the board's paths; NO_COLOR turns colours off.\n"
    "\n"
    "Started as root in a home directory that belongs to another account,\n"
    "kudo takes that account's rights (its user and groups) before it opens\n"
    "anything, so the files it creates belong to the board; a home directory\n"
    "of root's keeps root's rights. Symbolic links are followed only when\n"
    "they belong to the running user or root, or lead to their owner's files.\n"
    "\n"
    "Exit status: 0 after a completed run or a run stopped by the contest\n"
    "dates; 1 after an error report.\n";

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string_view>& arguments) {
  CommandLine line;
  constexpr std::string_view kDryRunWithFolder = "--dry-run=";
  for (std::string_view argument : arguments) {
    if (argument == "--help" || argument == "-h" || argument == "/?") {
      line.action = CommandLine::Action::kHelp;
      return line;
    }
    if (argument == "--version") {
      line.action = CommandLine::Action::kVersion;
      return line;
    }
    if (argument == "--dry-run" || argument == "-n") {
      line.dryRun = true;
    } else if (argument.substr(0, kDryRunWithFolder.size()) == kDryRunWithFolder &&
               argument.size() > kDryRunWithFolder.size()) {
      line.dryRun = true;
      line.dryRunFolder = std::string(argument.substr(kDryRunWithFolder.size()));
    } else if (argument == "--rescore") {
      line.rescore = true;
    } else if (!argument.empty() && argument[0] == '-') {
      line.action = CommandLine::Action::kUnknownOption;
      line.unknownOption = std::string(argument);
      return line;
    }
  }
  return line;
}

std::string UsageText() { return kUsage; }

std::string VersionText() { return "kudo " + Cp437ToUtf8(kVersion) + "\n"; }

}  // namespace kudo
