/*
 * Turns the arguments into a CommandLine and supplies the texts for help, version and a missing
 * folder name. ParseCommandLine goes through the arguments once, from left to right: flags such as
 * dryRun add up in the result, while help, version and errors return at once, so nothing after
 * them is looked at. Long options are found by exact name in kLongOptions, short ones letter by
 * letter. Nothing here prints or exits; the outcome lies in the action field and the returned
 * strings.
 */
#include "run/command_line.h"

#include <algorithm>
#include <iterator>

#include "kernel/version.h"
#include "platform/screen/cp437.h"

namespace kudo {

namespace {

// Kept in step by hand with kLongOptions and the short letters in ParseCommandLine: an option
// added there is not shown to the user until it is written in here too.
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
    "event scheduler may pass its own. KUDO.LOG is code page 437 text with\n"
    "CR LF line ends; read it with\n"
    "  iconv -f CP437 -t UTF-8 KUDO.LOG\n"
    "\n"
    "  -n, --dry-run      run the day on the real files, but change nothing\n"
    "                     on disk; show what the run would write instead\n"
    "      --dry-run=DIR  the same, and save the files the run would write\n"
    "                     into the folder DIR, which no other account may\n"
    "                     write (a missing one is made 0700), such as\n"
    "                     --dry-run=\"$HOME/kudo-preview\"\n"
    "      --rescore      score yesterday's posts again if that day was\n"
    "                     already scored, in place of its first scoring\n"
    "                     (from the totals kept before it in KUDO.PRV), so\n"
    "                     the day counts once; without those, change nothing\n"
    "      --catch-up     no longer needed: after days no run scored (the\n"
    "                     machine was off) every run scores them too, oldest\n"
    "                     first, each as its own morning's run would have;\n"
    "                     with the option it does not write them to standard\n"
    "                     error\n"
    "  -h, --help, /?     show this text and exit (so do /h and /help, in\n"
    "                     any case)\n"
    "      --version      show the version and the licence, and exit\n"
    "      --             end the options: what follows is ignored\n"
    "\n"
    "Environment: KUDO_DRIVE_C (and _A to _Z) names the folder that stands\n"
    "for a DOS drive letter in the board's paths; NO_COLOR turns colours off.\n"
    "\n"
    "Run it as the board's account (User= in its systemd service, or that\n"
    "account's crontab). Started as root, kudo acts as one account, and only\n"
    "on a board no other account can change: in a home directory of another\n"
    "account it takes that account's rights (its user and groups) before it\n"
    "opens anything; in one of root's it stays root only where every file\n"
    "that names paths, and every folder on the way to them and to the files\n"
    "it writes or reads, is root's alone. Any other board is refused (exit\n"
    "status 1, nothing written), as is an owner without an account, and one\n"
    "whose path in PWD (root's cd) runs through another account's folder and\n"
    "no longer leads there. Symbolic links are followed only when they belong\n"
    "to the running user or root, or lead to their owner's files. The board's\n"
    "own files are only read: a missing one reads as empty.\n"
    "\n"
    "Exit status:\n"
    "  0  the run completed, the contest dates stopped it, or the day was\n"
    "     already scored; also after --help and --version\n"
    "  1  an error was reported (its cause is also written to standard\n"
    "     error and to the end of KUDO.LOG), another run held the board,\n"
    "     yesterday lies before the day last scored, --rescore found no\n"
    "     totals kept from before the day, a contest date in KUDO.CFG\n"
    "     is no day (or the first comes after the last), or a data folder\n"
    "     that takes no new file lacks KUDO.DAY or KUDO.PRV\n"
    "  2  an unknown option, --dry-run= without a folder, or a --dry-run=DIR\n"
    "     folder inside the board; nothing was written\n";

// The long options, by the name written out in full after "--".
enum class LongOption { kDryRun, kRescore, kCatchUp, kHelp, kVersion };
// The name is stored without its two dashes, as the parser strips them before the lookup.
struct LongOptionName {
  std::string_view name;
  LongOption option;
};
// A new entry also needs a case in the switch of ParseCommandLine; without one the option would be
// accepted and do nothing.
constexpr LongOptionName kLongOptions[] = {
    {"dry-run", LongOption::kDryRun}, {"rescore", LongOption::kRescore}, {"catch-up", LongOption::kCatchUp},
    {"help", LongOption::kHelp},      {"version", LongOption::kVersion},
};

// The DOS forms of asking for help, in either case as DOS takes them.
bool IsDosHelp(std::string_view argument) {
  // Only A to Z are folded, without the C library, so the locale has no say: "/HELP" becomes
  // "/help".
  std::string lower(argument);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower == "/?" || lower == "/h" || lower == "/help";
}

// The name of an option as given, without a value after "=".
std::string_view OptionName(std::string_view argument) {
  // Without an "=", find gives npos and substr returns the whole argument. The cut is at the first
  // "=", so a value may hold others: "--dry-run=a=b" gives "--dry-run".
  return argument.substr(0, argument.find('='));
}

}  // namespace

// The Unix conventions of getopt_long, taken argument by argument in the
// order given (whatever POSIXLY_CORRECT says): combined short options
// ("-nh"), "--name=value", and "--" ending the options. An argument that
// is not an option (a DOS form, or one a board's event scheduler passes)
// is looked at in its place. A long option is taken only written out in
// full, never abbreviated ("--re" for "--rescore"): a crontab line must
// mean the same when a later version adds an option sharing the prefix.
CommandLine ParseCommandLine(const std::vector<std::string_view>& arguments) {
  CommandLine line;
  // Works on line by reference, so flags set by earlier arguments stay in the copy it returns.
  const auto unknown = [&line](std::string_view text) {
    line.action = CommandLine::Action::kUnknownOption;
    line.unknownOption = std::string(text);
    return line;
  };
  for (const std::string_view argument : arguments) {
    // This must come before the test for long options, where "--" would be an option with an empty
    // name and be refused as unknown.
    if (argument == "--") break;  // what follows is not read
    // The size test makes sure that argument[0] and, further down, argument[1] exist; an empty
    // argument and a lone "-" both end up in this branch.
    if (argument.size() < 2 || argument[0] != '-') {  // not an option
      if (IsDosHelp(argument)) {
        line.action = CommandLine::Action::kHelp;
        return line;
      }
      // A lone "-" is refused, while an empty argument or a plain word is passed over.
      if (argument == "-") return unknown(argument);
      continue;
    }
    if (argument[1] == '-') {
      const std::string_view name = OptionName(argument).substr(2);
      // name.size() + 2 is the length up to any "=", so a longer argument has one, even with
      // nothing after it. For "--dry-run=out" that is 9 < 13, and the value starts at 7 + 3 = 10.
      // For "--dry-run=" it is 9 < 10, and the value is empty.
      const bool valued = name.size() + 2 < argument.size();
      const std::string_view value = valued ? argument.substr(name.size() + 3) : std::string_view();
      const auto known = std::find_if(std::begin(kLongOptions), std::end(kLongOptions),
                                      [&](const LongOptionName& option) { return option.name == name; });
      // The whole argument is reported, with any value it carries.
      if (known == std::end(kLongOptions)) return unknown(argument);
      // Only --dry-run takes a value, and then not an empty one.
      if (valued && known->option != LongOption::kDryRun) return unknown(argument);
      // An empty value needs its own outcome: stored in dryRunFolder it would look just like
      // --dry-run without a folder, and the run would go on without saving anything.
      if (valued && value.empty()) {
        line.action = CommandLine::Action::kNoDryRunFolder;
        return line;
      }
      switch (known->option) {
        case LongOption::kDryRun:
          line.dryRun = true;
          // When the option is repeated, the last folder given wins; a later plain --dry-run
          // leaves an earlier folder in place.
          if (valued) line.dryRunFolder = std::string(value);
          break;
        case LongOption::kRescore:
          line.rescore = true;
          break;
        case LongOption::kCatchUp:
          line.catchUp = true;
          break;
        case LongOption::kHelp:
          line.action = CommandLine::Action::kHelp;
          // Flags set before this stay in the result, but the action is no longer kRun.
          return line;
        case LongOption::kVersion:
          line.action = CommandLine::Action::kVersion;
          return line;
      }
      continue;
    }
    // Letters count in order: "-nh" sets dryRun and then returns help, "-hx" returns help without
    // reaching the x, and "-nx" is refused, naming just "-x".
    for (const char letter : argument.substr(1)) {
      switch (letter) {
        case 'n':
          line.dryRun = true;
          break;
        case 'h':
          line.action = CommandLine::Action::kHelp;
          return line;
        default:
          return unknown(std::string("-") + letter);
      }
    }
  }
  // The action is still kRun here, as it is for an empty argument list.
  return line;
}

std::string UsageText() { return kUsage; }

std::string NoDryRunFolderText() {
  return "kudo: --dry-run= names no folder: give --dry-run=DIR, or --dry-run to save nothing\n"
         "Try 'kudo --help'.\n";
}

// kVersion is converted from code page 437, while the licence lines are added unchanged, so they
// must already be UTF-8 and bring their own final line end.
std::string VersionText() { return "kudo " + Cp437ToUtf8(kVersion) + "\n" + std::string(kLicenceLines); }

}  // namespace kudo
