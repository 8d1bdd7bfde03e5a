// kudo-show: shows a file in the board's colour codes (the standings
// bulletin, say) as a caller's terminal shows it, or writes it as an HTML
// page.
//
//   kudo-show [--html] [--colour] FILE

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/screen/control_bytes.h"
#include "platform/standard_streams.h"
#include "platform/whole_file.h"
#include "run/command_line.h"
#include "show/coloured_text.h"
#include "show/html_page.h"
#include "show/terminal_text.h"

namespace {

constexpr const char* kUsage =
    "Usage: kudo-show [OPTION]... FILE\n"
    "\n"
    "Shows FILE, a text in the board's colour codes such as the standings\n"
    "bulletin kudo writes, as a caller's terminal shows it: its code page 437\n"
    "characters, and the colour each colour code (the byte 3 and a code\n"
    "character) sets. A FILE of - is standard input.\n"
    "\n"
    "      --html     write a standalone HTML page of FILE to standard output\n"
    "                 (for the board's web page)\n"
    "      --colour   show the colours even when the output is not a terminal\n"
    "                 (for less -R)\n"
    "  -h, --help     show this text and exit\n"
    "      --version  show the version and exit\n"
    "\n"
    "On a terminal the colours are shown unless NO_COLOR is set (and not\n"
    "empty); output that is not a terminal has none without --colour.\n"
    "\n"
    "Exit status: 0 when FILE was shown; 1 when it could not be read or the\n"
    "output could not be written; 2 for an unknown option or no FILE.\n";

// Returns the exit status for a wrong command line, for main to return in turn.
int Refuse(const std::string& why) {
  std::fprintf(stderr, "kudo-show: %s\nTry 'kudo-show --help'.\n", why.c_str());
  return 2;
}

}  // namespace

// Reads the arguments, then the whole file, and builds the complete output in memory before
// writing any of it. A file that cannot be read therefore leaves standard output empty.
int main(int argc, char** argv) {
  bool html = false;
  bool forceColour = false;
  bool optionsEnd = false;
  std::string file;
  bool haveFile = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    // After the first "--" every argument is taken as a file name, so a file called "--html" can
    // be shown.
    if (!optionsEnd && argument == "--") {
      optionsEnd = true;
    } else if (!optionsEnd && (argument == "-h" || argument == "--help")) {
      // Acts as soon as it is reached: an unknown option before it is refused first, and arguments
      // after it are not looked at.
      std::fputs(kUsage, stdout);
      return 0;
    } else if (!optionsEnd && argument == "--version") {
      // kudo's version text, under this program's name.
      std::fputs(("kudo-show" + kudo::VersionText().substr(std::string_view("kudo").size())).c_str(), stdout);
      return 0;
    } else if (!optionsEnd && argument == "--html") {
      html = true;
    } else if (!optionsEnd && (argument == "--colour" || argument == "--color")) {
      forceColour = true;
    } else if (!optionsEnd && argument.size() > 1 && argument[0] == '-') {
      // The size test lets a lone "-" through to be taken as FILE, which stands for standard
      // input.
      return Refuse("unknown option '" + kudo::HostTextForSysop(argument) + "'");
    } else if (haveFile) {
      return Refuse("one FILE only: '" + kudo::HostTextForSysop(argument) + "' is a second");
    } else {
      file = argument;
      haveFile = true;
    }
  }
  if (!haveFile) return Refuse("no FILE given");

  std::string bytes;
  if (!kudo::ReadWholeFile(file, &bytes)) {
    std::fprintf(stderr, "kudo-show: cannot read %s: %s\n", kudo::HostTextForSysop(file).c_str(),
                 std::strerror(errno));
    return 1;
  }
  const auto lines = kudo::DecodeColouredText(bytes);
  std::string out;
  // A page always carries its colours; --colour and NO_COLOR matter only to the terminal text.
  if (html) {
    const std::size_t slash = file.find_last_of('/');
    // The title is the name after the last slash, so "bulletins/TOP.TXT" is titled "TOP.TXT"; a
    // name without a slash is used whole.
    out = kudo::HtmlPage(lines, kudo::HostTextForSysop(slash == std::string::npos ? file : file.substr(slash + 1)));
  } else {
    const char* noColor = std::getenv("NO_COLOR");
    // --colour wins over both other conditions. Without it, output to a pipe is plain, and so is a
    // terminal's when NO_COLOR holds at least one character.
    const bool colours =
        forceColour || (kudo::StandardOutputIsTerminal() && (noColor == nullptr || *noColor == '\0'));
    out = kudo::TerminalText(lines, colours);
  }
  if (!kudo::WriteStandardOutput(out)) {
    std::fprintf(stderr, "kudo-show: cannot write the output: %s\n", std::strerror(errno));
    return 1;
  }
  return 0;
}
