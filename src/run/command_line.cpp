#include "run/command_line.h"

#include "platform/cp437.h"
#include "run/version.h"

namespace kudo {

namespace {

constexpr const char* kUsage =
    "Usage: kudo [OPTION]...\n"
    "\n"
    "Runs the day's message-posting contest for the board in the current\n"
    "directory: scores yesterday's posts, updates the totals in KUDO.DAT,\n"
    "and writes the standings bulletin, the failed ratio info file and the\n"
    "run log KUDO.LOG. The contest is set up in KUDO.CFG.\n"
    "\n"
    "Run it once a day, in the board's home directory (the folder holding\n"
    "MAIN.CFG). Each day is scored once: KUDO.DAY records the day scored,\n"
    "and a second run on that day changes nothing (it adds its lines to\n"
    "KUDO.LOG after those of the run that scored the day). A run that\n"
    "fails changes none of the day's files. It reads no keyboard input.\n"
    "Arguments that do not begin with '-' are ignored, since a board's\n"
    "event scheduler may pass its own.\n"
    "\n"
    "  -n, --dry-run      run the day on the real files, but change nothing\n"
    "                     on disk; show what the run would write instead\n"
    "      --dry-run=DIR  the same, and save the files the run would write\n"
    "                     into the folder DIR\n"
    "      --rescore      score yesterday's posts again if that day was\n"
    "                     already scored, in place of its first scoring\n"
    "                     (from the totals kept before it in KUDO.PRV), so\n"
    "                     the day counts once; without those, change nothing\n"
    "      --catch-up     also score the days after the one last scored that\n"
    "                     no run scored (the machine was off), oldest first,\n"
    "                     each as its own morning's run would have\n"
    "  -h, --help, /?     show this text and exit\n"
    "      --version      show the version and exit\n"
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
    "Exit status:\n"
    "  0  the run completed, the contest dates stopped it, or the day was\n"
    "     already scored; also after --help and --version\n"
    "  1  an error was reported (its cause is also written to standard\n"
    "     error and to the end of KUDO.LOG), another run held the board,\n"
    "     yesterday lies before the day last scored, or --rescore found no\n"
    "     totals kept from before the day\n"
    "  2  an unknown option, or a --dry-run=DIR folder inside the board;\n"
    "     nothing was written\n";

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
    } else if (argument == "--catch-up") {
      line.catchUp = true;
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
