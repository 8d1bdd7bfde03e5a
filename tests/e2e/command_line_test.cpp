// The built kudo binary and its command line: help and version, unknown
// options that touch nothing, and the README's cron line on a failing
// board, whose cause must reach standard error and the end of KUDO.LOG.

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/board_fixture.h"
#include "support/child_process.h"
#include "support/test_env.h"
#include "support/tree_snapshot.h"

namespace kudo::test {
namespace {

// A board whose contest covers today, whatever the clock says.
Board TodaysBoard() {
  Board board;
  // Twelve lines are the least kudo accepts. The failure tests below cut the list to 11 or replace
  // entry 7, the bulletin path.
  board.kudoCfg = std::vector<std::string>{"10", "Bytes", "0", "0", "0", "01-01-1990", "12-31-2099",
                                           "BULLETIN.TXT", "FAILED.TXT", "Y", "N", "NOTHING"};
  return board;
}

TEST(CommandLine, HelpAndVersionPrintAndTouchNothing) {
  const std::string kudo = KudoBinary();
  ASSERT_FALSE(kudo.empty()) << "KUDO_BINARY does not name the kudo binary";
  TempDir board;
  WriteBoard(TodaysBoard(), board.path());
  const auto before = SnapshotTree(board.path());
  const std::vector<std::vector<std::string>> asks = {
      {"--help"}, {"-h"}, {"/?"}, {"/h"}, {"/H"}, {"/help"}, {"/HELP"},
      {"-nh"}, {"EVENT", "/h"}, {"--rescore", "--help", "--bogus"}};
  for (const std::vector<std::string>& ask : asks) {
    std::vector<std::string> argv = {kudo};
    argv.insert(argv.end(), ask.begin(), ask.end());
    const ProgramResult r = RunProgram(argv, board.path());
    EXPECT_EQ(r.status, 0) << ask.back();
    EXPECT_EQ(r.out.rfind("Usage: kudo", 0), 0u) << ask.back();
    EXPECT_EQ(r.err, "") << ask.back();
  }
  const ProgramResult version = RunProgram({kudo, "--version"}, board.path());
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("kudo 1.09\xC3\x9F\nCopyright (c) 2026 the kudo authors\nMIT License", 0), 0u)
      << version.out;
  EXPECT_TRUE(SnapshotTree(board.path()) == before);
}

// Started in a folder that has been removed, kudo can find nothing: it
// says so and exits 1 (it must not loop or fall back to another folder).
TEST(CommandLine, AFolderRemovedUnderItIsReported) {
  const std::string kudo = KudoBinary();
  ASSERT_FALSE(kudo.empty()) << "KUDO_BINARY does not name the kudo binary";
  TempDir scratch;
  // A folder inside the scratch folder, so the shell can delete it while the TempDir itself stays
  // in place.
  const std::string gone = scratch.File("gone");
  WriteBoard(TodaysBoard(), gone);
  ProgramOptions options;
  // Turns an endless search for the folder into a failed test instead of a hanging one.
  options.timeLimit = std::chrono::seconds(20);
  // The argument after the script becomes $0, the path of kudo. exec replaces the shell, so the
  // exit status is that of kudo itself.
  const ProgramResult r =
      RunProgram({"/bin/sh", "-c", "rm -rf \"$PWD\" && exec \"$0\"", kudo}, gone, options);
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_NE(r.err.find("kudo: the current directory cannot be found"), std::string::npos) << r.err;
}

TEST(CommandLine, AnUnknownOptionReadsAndWritesNothing) {
  const std::string kudo = KudoBinary();
  ASSERT_FALSE(kudo.empty()) << "KUDO_BINARY does not name the kudo binary";
  TempDir board;
  WriteBoard(TodaysBoard(), board.path());
  const auto before = SnapshotTree(board.path());
  struct Case {
    std::vector<std::string> arguments;
    std::string named;
  };
  const Case cases[] = {
      {{"--dry"}, "--dry"},
      {{"-x"}, "-x"},
      {{"--rescore", "--verbose"}, "--verbose"},
      {{"EVENT", "-"}, "-"},
      {{"--re"}, "--re"},
      {{"--dry-run-x"}, "--dry-run-x"},
      {{"--rescore=1"}, "--rescore=1"},
      {{"-nx"}, "-x"},
      {{"-?"}, "-?"},
      {{"/x", "--verbose", "--help"}, "--verbose"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    std::vector<std::string> argv = {kudo};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    const ProgramResult r = RunProgram(argv, board.path());
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "kudo: unknown option '" + c.named + "'\nTry 'kudo --help'.\n");
    EXPECT_TRUE(SnapshotTree(board.path()) == before) << "the board folder changed";
    EXPECT_FALSE(HostFileExists(board.File("KUDO.LOG")));
  }
}

// "--dry-run=" with no folder is no unknown option: it is named as what
// it is, and refused the same way.
TEST(CommandLine, ADryRunFolderLeftOutIsSaidSo) {
  const std::string kudo = KudoBinary();
  ASSERT_FALSE(kudo.empty()) << "KUDO_BINARY does not name the kudo binary";
  TempDir board;
  WriteBoard(TodaysBoard(), board.path());
  const auto before = SnapshotTree(board.path());
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{"--dry-run="}, {"--rescore", "--dry-run=", "--bogus"}}) {
    std::vector<std::string> argv = {kudo};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const ProgramResult r = RunProgram(argv, board.path());
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "kudo: --dry-run= names no folder: give --dry-run=DIR, or --dry-run to save nothing\n"
              "Try 'kudo --help'.\n");
  }
  EXPECT_TRUE(SnapshotTree(board.path()) == before) << "the board folder changed";
}

// "--" ends the options: what follows, "--help" or an unknown option
// alike, is ignored and the day is run.
TEST(CommandLine, DoubleDashEndsTheOptions) {
  const std::string kudo = KudoBinary();
  ASSERT_FALSE(kudo.empty()) << "KUDO_BINARY does not name the kudo binary";
  const std::vector<std::vector<std::string>> lines = {
      {"--", "--help"}, {"EVENT", "--", "-x", "/?"}, {"-n", "--", "--version"}};
  for (const std::vector<std::string>& line : lines) {
    SCOPED_TRACE(line.back());
    // Each command line gets a fresh board, because a real run writes files that would disturb the
    // check for KUDO.LOG in the next round.
    TempDir board;
    WriteBoard(TodaysBoard(), board.path());
    std::vector<std::string> argv = {kudo};
    argv.insert(argv.end(), line.begin(), line.end());
    const ProgramResult r = RunProgram(argv, board.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.find("Usage: kudo"), std::string::npos);
    // Output that names KUDO without the usage line shows that the day was run and not just that
    // nothing was printed.
    EXPECT_NE(r.out.find("KUDO"), std::string::npos) << r.out;
    // A real run leaves its log; the dry run, which "-n" before "--" asks
    // for, writes nothing.
    EXPECT_EQ(HostFileExists(board.File("KUDO.LOG")), line.front() != "-n");
  }
}

// Every option and exit status is listed in the usage text, the built
// manual page and the README.
TEST(CommandLine, EveryOptionIsDocumented) {
  const std::string kudo = KudoBinary();
  ASSERT_FALSE(kudo.empty()) << "KUDO_BINARY does not name the kudo binary";
  TempDir scratch;
  const std::string usage = RunProgram({kudo, "--help"}, scratch.path()).out;
  // The manual page as the build writes it (its exit statuses come from
  // doc/messages.md), beside the kudo binary.
  const std::string manual = ReadHostFile(std::filesystem::path(kudo).parent_path().string() + "/kudo.1");
  const std::string readme = ReadHostFile(std::string(KUDO_SOURCE_DIR) + "/README.md");
  struct Doc {
    const char* name;
    const std::string& text;
    std::vector<std::string> pieces;
  };
  const Doc docs[] = {
      {"usage", usage, {"-n, --dry-run", "--dry-run=DIR", "--rescore", "--catch-up", "-h, --help, /?", "/h and /help",
                        "--version", "  --  ", "Exit status:", "  0  ", "  1  ", "  2  ",
                        "do not begin with '-' are ignored"}},
      {"manual", manual, {"\\-\\-dry\\-run", "\\-\\-dry\\-run=", "\\-\\-rescore", "\\-\\-catch\\-up", "\\-\\-help", "/?",
                          "/help", ".B \\-\\-\n", "\\-\\-version", ".SH EXIT STATUS", ".B 0\n", ".B 1\n", ".B 2\n"}},
      {"README", readme, {"`-n`, `--dry-run`", "`--dry-run=DIR`", "`--rescore`", "`--catch-up`", "`-h`, `--help`, `/?`",
                          "`/help`", "| `--` |",
                          "`--version`", "## Exit status", "- 0:", "- 1:", "- 2:"}},
  };
  for (const Doc& doc : docs) {
    for (const std::string& piece : doc.pieces) {
      EXPECT_NE(doc.text.find(piece), std::string::npos) << doc.name << " lacks " << piece;
    }
  }
}

// The README's cron line: standard output to /dev/null, standard error
// kept (here appended to a file, as the README shows).
TEST(CommandLine, TheCronLineKeepsTheCauseOfAFailure) {
  const std::string kudo = KudoBinary();
  ASSERT_FALSE(kudo.empty()) << "KUDO_BINARY does not name the kudo binary";
  struct Case {
    const char* what;
    // A plain function pointer suffices because the lambdas in the table capture nothing.
    void (*breakIt)(Board&);
    std::string cause;  // the start of the cause
    std::string names;  // a further part of it
  };
  const Case cases[] = {
      {"a short KUDO.CFG", [](Board& b) { b.kudoCfg->resize(11); },
       "Error 62: Input past end of file accessing KUDO.CFG: KUDO.CFG has 11 lines; 12 are needed", ""},
      {"a bulletin folder that does not exist", [](Board& b) { (*b.kudoCfg)[7] = "BULLETIN\\KUDO.BBS"; },
       "Error 76: Path not found accessing KUDO.LOG: ", "BULLETIN\\KUDO.BBS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir board, scratch;
    Board broken = TodaysBoard();
    c.breakIt(broken);
    WriteBoard(broken, board.path());
    const std::string errors = scratch.File("kudo-errors.txt");
    // Existing content shows that the redirection appends and does not replace the file.
    WriteHostFile(errors, "an earlier night\n");
    // The paths stand in single quotes for the shell, so a folder name containing a single quote
    // would break this line.
    const std::string line = "cd '" + board.path() + "' && '" + kudo + "' >/dev/null 2>>'" + errors + "'";
    const ProgramResult r = RunProgram({"/bin/sh", "-c", line}, scratch.path());
    EXPECT_EQ(r.status, 1);
    // Both streams were redirected inside the shell command, so nothing may reach the pipes of the
    // test.
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");

    const std::string appended = ReadHostFile(errors);
    ASSERT_EQ(appended.rfind("an earlier night\nkudo: ", 0), 0u) << appended;
    // 17 is the length of the earlier line with its newline.
    const std::string stderrLine = appended.substr(17);
    ASSERT_EQ(stderrLine.back(), '\n');
    // The first newline must also be the last character, which proves that the cause fits on one
    // line.
    EXPECT_EQ(stderrLine.find('\n'), stderrLine.size() - 1) << "one line: " << stderrLine;
    // Drops the six characters of "kudo: " in front and the newline behind, seven in all.
    const std::string cause = stderrLine.substr(6, stderrLine.size() - 7);
    EXPECT_EQ(cause.rfind(c.cause, 0), 0u) << cause;
    EXPECT_NE(cause.find(c.names), std::string::npos) << cause;

    const std::vector<std::string> log = LogTexts(ReadHostFile(board.File("KUDO.LOG")));
    ASSERT_FALSE(log.empty());
    // The log must end with exactly the text sent to standard error, so the two can be matched.
    EXPECT_EQ(log.back(), cause);
  }
}

// Standard output and standard error one terminal: the console report is
// on the screen already, and no further line breaks into it.
TEST(CommandLine, OnOneTerminalTheReportStandsAlone) {
  const std::string kudo = KudoBinary();
  ASSERT_FALSE(kudo.empty()) << "KUDO_BINARY does not name the kudo binary";
  // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test process.
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) GTEST_SKIP() << "no pseudo-terminal available";
  // Copied at once, since ptsname returns a pointer to storage that a later call may overwrite.
  const std::string slave = ptsname(master);
  TempDir board;
  Board broken = TodaysBoard();
  broken.kudoCfg->resize(11);
  WriteBoard(broken, board.path());

  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Gives the child a session of its own, apart from the terminal the tests were started from.
    setsid();
    const int tty = open(slave.c_str(), O_RDWR);
    const int in = open("/dev/null", O_RDONLY);
    // _exit skips the exit handlers and buffered output the child inherited from the test process.
    // The codes 126 and 127 differ from the status 1 expected below, so a failed start is not
    // taken for a failed run.
    if (tty < 0 || in < 0 || chdir(board.path().c_str()) != 0) _exit(126);
    dup2(in, 0);
    dup2(tty, 1);
    dup2(tty, 2);
    // Returns only when the program could not be started. The cast matters because the end of a
    // variable argument list must be a real null pointer.
    execl(kudo.c_str(), kudo.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // The output is drained before waitpid, as a child that fills the terminal's buffer would
  // otherwise block and never exit.
  std::string screen;
  char buffer[4096];
  for (;;) {
    pollfd p{master, POLLIN, 0};
    // Ten seconds without output, or an error from poll, ends the reading.
    if (poll(&p, 1, 10000) <= 0) break;
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;  // EIO once the run has ended
    screen.append(buffer, static_cast<std::size_t>(n));
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // Closed after the child has been collected, because closing the master earlier would hang up
  // its terminal.
  close(master);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_NE(screen.find("Input"), std::string::npos) << "the console report is on the screen";
  // "kudo:" is the prefix of the line on standard error, so its absence shows that the line was
  // held back here.
  EXPECT_EQ(screen.find("kudo:"), std::string::npos) << "a line of standard error is on the screen";
  const std::vector<std::string> log = LogTexts(ReadHostFile(board.File("KUDO.LOG")));
  ASSERT_FALSE(log.empty());
  // The cause still has to reach the log, where it can be read once the screen is gone.
  EXPECT_EQ(log.back().rfind("Error 62: Input past end of file accessing KUDO.CFG: ", 0), 0u) << log.back();
}

}  // namespace
}  // namespace kudo::test
