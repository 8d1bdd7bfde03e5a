#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kudo {

// What the command line asks for. Arguments that do not begin with "-" are
// ignored, since a board's event scheduler may pass its own, and so is
// everything after "--".
struct CommandLine {
  enum class Action {
    kRun,            // run the day (for real, or as a dry run)
    kHelp,           // -h, --help, /?, /h, /H, /help: print the usage text, exit 0
    kVersion,        // --version: print the version, exit 0
    kUnknownOption,  // an option the program does not know: exit 2
    kNoDryRunFolder,  // --dry-run= with nothing after the "=": exit 2
  };
  Action action = Action::kRun;
  bool dryRun = false;         // -n, --dry-run, --dry-run=DIR
  std::string dryRunFolder;    // DIR of --dry-run=DIR; empty without one
  bool rescore = false;        // --rescore: score a day already scored
  bool catchUp = false;        // --catch-up: score the days missed as well
  std::string unknownOption;   // the option as given, for kUnknownOption
};

// Reads the arguments (without the program name) in order; the first of
// help, version or an unknown option decides the action. Short options may
// be combined ("-nh"); long ones are taken only as written out in full.
CommandLine ParseCommandLine(const std::vector<std::string_view>& arguments);

// The usage text and the version line, in UTF-8, each ending in a line end.
std::string UsageText();
std::string VersionText();
// The lines for standard error when --dry-run= names no folder.
std::string NoDryRunFolderText();

}  // namespace kudo
