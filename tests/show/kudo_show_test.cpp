// The built kudo-show (beside the kudo that CTest names) on its command
// lines: what it prints, where, and its exit status.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/child_process.h"
#include "support/test_env.h"

namespace kudo::test {
namespace {

std::string KudoShow() {
  const std::string kudo = KudoBinary();
  return kudo.empty() ? "" : (std::filesystem::path(kudo).parent_path() / "kudo-show").string();
}

TEST(KudoShowProgram, CommandLines) {
  const std::string show = KudoShow();
  ASSERT_FALSE(show.empty()) << "KUDO_BINARY does not name the kudo binary";
  TempDir scratch;
  WriteHostFile(scratch.File("BULL.TXT"), "\x03" "E\xC4 Top\r\n\x03" "2two\r\n");
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string out;  // all of standard output, or a piece of it after '~'
    std::string err;  // a piece of standard error ("" for none at all)
  };
  const std::vector<Case> cases = {
      {{"BULL.TXT"}, 0, "─ Top\ntwo\n", ""},  // not a terminal: no colours
      {{"--colour", "BULL.TXT"}, 0, "\x1b[93m─ Top\n\x1b[32mtwo\n\x1b[0m", ""},
      {{"--", "BULL.TXT"}, 0, "─ Top\ntwo\n", ""},
      {{"--html", "BULL.TXT"}, 0, "~<span class=\"c14\">─ Top</span>", ""},
      {{"--help"}, 0, "~Usage: kudo-show [OPTION]... FILE", ""},
      {{"--version"}, 0, "~kudo-show 1.09ß", ""},
      {{"MISSING.TXT"}, 1, "", "kudo-show: cannot read MISSING.TXT: No such file or directory"},
      {{"."}, 1, "", "kudo-show: cannot read .: Is a directory"},
      {{"-x", "BULL.TXT"}, 2, "", "kudo-show: unknown option '-x'\nTry 'kudo-show --help'."},
      {{}, 2, "", "kudo-show: no FILE given"},
      {{"BULL.TXT", "BULL.TXT"}, 2, "", "kudo-show: one FILE only"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv = {show};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    const ProgramResult result = RunProgram(argv, scratch.path(), {"NO_COLOR"});
    std::string name;
    for (const std::string& a : c.arguments) name += a + " ";
    EXPECT_EQ(result.status, c.status) << name;
    if (!c.out.empty() && c.out[0] == '~') {
      EXPECT_NE(result.out.find(c.out.substr(1)), std::string::npos) << name << result.out;
    } else {
      EXPECT_EQ(result.out, c.out) << name;
    }
    if (c.err.empty()) {
      EXPECT_EQ(result.err, "") << name;
    } else {
      EXPECT_NE(result.err.find(c.err), std::string::npos) << name << result.err;
    }
  }
  // Standard input as the file.
  const ProgramResult piped =
      RunProgram({"/bin/sh", "-c", "'" + show + "' - < BULL.TXT"}, scratch.path(), {"NO_COLOR"});
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.out, "─ Top\ntwo\n");
}

}  // namespace
}  // namespace kudo::test
