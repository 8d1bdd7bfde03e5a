// Failing boards, one per error site and kind of cause: the console report
// stays as it is, and the cause -- the file the board names, the host path
// and the system's reason, or the concrete fact -- ends the run log and
// goes to standard error.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "faults/board_run.h"
#include "platform/error_numbers.h"
#include "run/failure_recording_file_system.h"
#include "support/faulty_file_system.h"
#include "support/test_user_run.h"

namespace kudo {
namespace {

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

using test::Post;

test::Board GoodBoard() {
  test::Board board;
  board.users = {{"Ann Poster", 10, 20, 10}, {"Bob Writer", 10, 8, 4}};
  board.messages = {{"GENERAL", {Post(1, 800), Post(2, 1600)}}};
  board.kudoDat = std::vector<test::ScoreSpec>{{1, 40, 2, 0, 700}, {2, 10, 1, 0, 300}};
  return board;
}

struct Outcome {
  int status = -1;
  std::string lastLogLine;          // without its time stamp
  std::vector<std::string> errors;  // the lines written to standard error
};

// Runs the board through the recording file system (over `faults`, when
// the case injects one).
Outcome RunFailing(test::BoardRun& run, FileSystem& below) {
  test::FailureRecordingFileSystem files(below, run.dir.path());
  test::CapturedErrors errors;
  Env env{run.screen, run.clock, files, &errors};
  Outcome outcome;
  outcome.status = run.status = kudo::Run(env);
  const std::vector<std::string> log = test::LogTexts(run.File("KUDO.LOG"));
  if (!log.empty()) outcome.lastLogLine = log.back();
  outcome.errors = errors.lines;
  return outcome;
}

// The cause as the log shows it: `start` exactly, then every piece.
void ExpectCause(const std::string& line, const std::string& start, const std::vector<std::string>& pieces) {
  EXPECT_EQ(line.rfind(start, 0), 0u) << line;
  for (const std::string& piece : pieces) EXPECT_NE(line.find(piece, start.size()), std::string::npos) << piece << " in " << line;
}

struct Case {
  const char* what;
  std::function<void(test::Board&, const std::string& dir)> breakIt;
  std::string report;              // the console's first report line
  std::vector<std::string> site;   // the lines after it
  std::string cause;               // the line's start
  std::vector<std::string> pieces; // further parts; "@" stands for the board folder
};

void Check(const Case& c, test::BoardRun& run, const Outcome& outcome) {
  EXPECT_EQ(outcome.status, 1) << run.Screen();
  test::ExpectReport(run, c.report, c.site);
  std::vector<std::string> pieces;
  for (const std::string& piece : c.pieces) {
    const std::size_t at = piece.find('@');
    pieces.push_back(at == std::string::npos ? piece : piece.substr(0, at) + run.dir.path() + piece.substr(at + 1));
  }
  ExpectCause(outcome.lastLogLine, c.cause, pieces);
  ASSERT_EQ(outcome.errors.size(), 1u);
  // The same content; these boards have ASCII names, so the same bytes.
  EXPECT_EQ(outcome.errors[0], "kudo: " + outcome.lastLogLine);
}

TEST(FailingBoards, EachCauseReachesTheLogAndStandardError) {
  const std::string scanSite = "Error 9: Subscript out of range accessing Dynamic User Array - Line 50: ";
  const std::vector<Case> cases = {
      {"no MAIN.CFG (site 5)", [](test::Board& b, const std::string&) { b.missingFiles = {"MAIN.CFG"}; },
       "File not found", {"MAIN.CFG", "", "Please run KUDO from your \\VBBS Direcory!"},
       "Error 53: File not found accessing MAIN.CFG: ", {"MAIN.CFG (@/MAIN.CFG)", "No such file or directory"}},
      {"missing file", [](test::Board& b, const std::string&) { b.missingFiles = {"DATA/NET.1"}; },
       "File not found", {"DATA\\NET.1"},
       "Error 53: File not found accessing DATA\\NET.1: ", {"DATA\\NET.1 (@/DATA/NET.1)", "No such file or directory"}},
      {"missing folder",
       [](test::Board& b, const std::string&) { (*b.kudoCfg)[7] = "BULLETIN\\KUDO.BBS"; },
       "Fatal Error - Contact Author - Path not found", test::kLogSite,
       "Error 76: Path not found accessing KUDO.LOG: ",
       {"BULLETIN\\KUDO.BBS (@/BULLETIN/KUDO.BBS)", "No such file or directory"}},
      {"folder where a file should be",
       [](test::Board&, const std::string& dir) { std::filesystem::create_directory(dir + "/FAILED.TXT"); },
       "Path/File access error", test::kSettingsSite, "Error 75: Path/File access error accessing KUDO.CFG: ",
       {"FAILED.TXT (@/FAILED.TXT)"}},
      {"table overflow", [](test::Board& b, const std::string&) { b.groups.resize(1170, {'F', 'Z', "Files"}); },
       "Subscript out of range", {"DBGROUP.CFG"},
       "Error 9: Subscript out of range accessing DBGROUP.CFG: DBGROUP.CFG holds 1,170 groups; at most 1,169 fit", {}},
      {"short KUDO.CFG",
       [](test::Board& b, const std::string&) { b.kudoCfg->resize(11); },
       "Input past end of file", test::kSettingsSite,
       "Error 62: Input past end of file accessing KUDO.CFG: KUDO.CFG has 11 lines; 12 are needed", {}},
      {"out-of-range author",
       [](test::Board& b, const std::string&) { b.messages = {{"GENERAL", {Post(1, 800), Post(3, 800)}}}; },
       "Subscript out of range", test::kScanSite,
       scanSite + "MSGS\\GENERAL.DAT header 2 names user 3; the user file holds 2", {}},
      {"negative author",
       [](test::Board& b, const std::string&) { b.messages = {{"GENERAL", {Post(-1234, 800)}}}; },
       "Subscript out of range", test::kScanSite,
       scanSite + "MSGS\\GENERAL.DAT header 1 names user -1,234; the user file holds 2", {}},
      {"author below 16 bits",
       [](test::Board& b, const std::string&) { b.messages = {{"GENERAL", {Post(-1234567, 800)}}}; },
       "Fatal Error - Contact Author - Overflow", test::kScanSite,
       "Error 6: Overflow accessing Dynamic User Array - Line 50: MSGS\\GENERAL.DAT header 1 names user "
       "-1,234,567, beyond a 16-bit number", {}},
      {"overflowing total",
       [](test::Board& b, const std::string&) {
         b.kudoDat = std::vector<test::ScoreSpec>{{1, kMax - 10, 1, 0, 100}};
         b.messages = {{"GENERAL", {Post(2, 80), Post(1, 88)}}};
       },
       "Fatal Error - Contact Author - Overflow", test::kScanSite,
       "Error 6: Overflow accessing Dynamic User Array - Line 50: MSGS\\GENERAL.DAT header 2: the points of "
       "user 1 left the 32-bit range", {}},
      {"bad setting", [](test::Board& b, const std::string&) { (*b.kudoCfg)[4] = "3e9"; },
       "Fatal Error - Contact Author - Overflow", test::kSettingsSite,
       "Error 6: Overflow accessing KUDO.CFG: line 5 of KUDO.CFG is beyond the range of a whole number", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::Board board = GoodBoard();
    test::BoardRun run(board);
    test::Board broken = board;
    c.breakIt(broken, run.dir.path());
    test::WriteBoard(broken, run.dir.path());
    for (const std::string& missing : broken.missingFiles) std::filesystem::remove(run.dir.File(missing));
    Check(c, run, RunFailing(run, *run.files));
  }
}

// A file that does not close at the end of the run: the log, which closes
// last, still takes the cause.
TEST(FailingBoards, AFailedCloseAtTheEnd) {
  long closes = 0;
  {
    test::BoardRun counting(GoodBoard());
    test::FaultyFileSystem counter(*counting.files);
    ASSERT_EQ(counting.Run(counter), 0);
    closes = counter.Count(test::FileOp::kClose);
  }
  test::BoardRun run(GoodBoard());
  test::FaultyFileSystem faulty(*run.files);
  // The last closes are the log's and the board lock's; the one before
  // them the user file's.
  faulty.FailAt(test::FileOp::kClose, closes - 2, kDeviceIoError);
  const Outcome outcome = RunFailing(run, faulty);
  ASSERT_EQ(faulty.FailedName(), "DATA\\USERFILE.DAT");
  const Case c{"", {}, "Device I/O error",
               {"Unknown - Line 0", "", "Unexpected Error.  Please contact the author."},
               "Error 57: Device I/O error accessing Unknown - Line 0: ",
               {"DATA\\USERFILE.DAT", "Input/output error"}};
  Check(c, run, outcome);
  // The run's own closing lines come before it.
  const std::vector<std::string> log = test::LogTexts(run.File("KUDO.LOG"));
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log[log.size() - 3], " - KUDO ran to completion.");
}

// Root may open a read-only file for writing: the row runs as an ordinary
// user only.
TEST(PermissionFailingBoards, ReadOnlyScoreFile) {
  if (geteuid() == 0) GTEST_SKIP() << "root bypasses file permissions; TestUserRun runs this as an ordinary user";
  test::BoardRun run(GoodBoard());
  ASSERT_EQ(chmod(run.dir.File("DATA/KUDO.DAT").c_str(), 0444), 0);
  const Case c{"", {}, "Path/File access error", test::kSettingsSite,
               "Error 75: Path/File access error accessing KUDO.CFG: ",
               {"DATA\\KUDO.DAT (@/DATA/KUDO.DAT)", "Permission denied"}};
  Check(c, run, RunFailing(run, *run.files));
}

// As root (in CI), the row above runs again as the ordinary test user.
TEST(TestUserRun, PermissionCasesPassAsAnOrdinaryUser) { test::RunPermissionCasesAsTestUser(); }

}  // namespace
}  // namespace kudo
