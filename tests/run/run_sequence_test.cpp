/*
 * Drives kudo::Run from start to exit status and checks what it leaves on the screen model, in
 * KUDO.LOG and in the board's files. A test prepares a temporary folder, sets the fake clock,
 * runs, and then reads the results back from the host disk. The clock must be set before the run,
 * because the day scored is the one before it. The last test starts the built program through a
 * shell instead, to see the exit status a caller gets.
 */
#include "run/run_sequence.h"

#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <sys/wait.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/error_numbers.h"
#include "support/board_fixture.h"
#include "support/faulty_file_system.h"
#include "support/test_env.h"

namespace kudo {
namespace {

std::string LogOf(const test::TestEnv& t) { return test::ReadHostFile(t.dir.File("KUDO.LOG")); }

// The size check comes first because the subtraction is unsigned: with a tail longer than the text
// it would wrap round to a huge offset and compare would throw.
bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The title is 14 characters long, counting the \xE1, hence 14 tildes below it. The banner ends
// with the rule in row 6, so the tests look for messages from row 7 on.
void ExpectBanner(const ScreenModel& screen) {
  EXPECT_EQ(screen.RowTrimmed(1), "KUDO ver 1.09\xE1");
  EXPECT_EQ(screen.ColourAt(1, 1), 15);
  EXPECT_EQ(screen.RowTrimmed(2), std::string(14, '~'));
  EXPECT_EQ(screen.ColourAt(2, 1), 9);
  EXPECT_EQ(screen.RowTrimmed(6), std::string(80, '\xC4'));
  EXPECT_TRUE(screen.CursorHidden());
}

// No board is written here, so the run already fails at MAIN.CFG.
TEST(RunSequence, OutsideTheBoardFolderAsksToBeRunThere) {
  test::TestEnv t;
  t.clock.time = "10:00:00";
  EXPECT_EQ(kudo::Run(t.env), 1);
  ExpectBanner(t.screen);
  EXPECT_EQ(t.screen.RowTrimmed(7), "File not found");
  EXPECT_EQ(t.screen.RowTrimmed(8), "Error occured accessing MAIN.CFG");
  EXPECT_EQ(t.screen.RowTrimmed(9), "");
  EXPECT_EQ(t.screen.RowTrimmed(10), "Please run KUDO from your \\VBBS Direcory!");
  const std::string log = LogOf(t);
  // The log's one line after the header, then the cause of the failure.
  const std::string before = std::string(80, '\xC4') + "\r\n10:00:00 Accessing MAIN.CFG\r\n";
  const std::size_t at = log.find(before);
  ASSERT_NE(at, std::string::npos) << log;
  const std::string last = log.substr(at + before.size());
  EXPECT_EQ(last.rfind("10:00:00 Error 53: File not found accessing MAIN.CFG: ", 0), 0u) << last;
  // The first MAIN.CFG begins at offset 44 of this line, so a search from 50 passes over it and
  // must find the name again, in the cause.
  EXPECT_NE(last.find("MAIN.CFG", 50), std::string::npos) << last;
  // The first line end is also the end of the log: the cause takes one line and nothing follows
  // it.
  EXPECT_EQ(last.find("\r\n"), last.size() - 2) << last;
}

TEST(RunSequence, CompletedRunShowsTheClosingLineAndLogsThreeLines) {
  test::TestEnv t;
  test::Board board;
  test::WriteBoard(board, t.dir.path());
  t.clock.today = "06-15-1996";  // inside the default contest
  t.clock.time = "23:59:59";
  EXPECT_EQ(kudo::Run(t.env), 0);
  ExpectBanner(t.screen);
  const std::string log = LogOf(t);
  EXPECT_TRUE(EndsWith(log, "23:59:59  - Files Closed.\r\n23:59:59  - KUDO ran to completion.\r\n"
                            "23:59:59 " + std::string(70, '\xC4') + "\r\n"))
      << log;
  // The row depends on how much the stages before it printed, so it is searched for; 0 means not
  // found.
  int doneRow = 0;
  for (int r = 7; r <= 25; ++r)
    if (t.screen.RowTrimmed(r) == "*** Done! ***") doneRow = r;
  ASSERT_NE(doneRow, 0);
  EXPECT_EQ(t.screen.RowTrimmed(doneRow - 1), "");
  // Columns 1 and 11 are the two groups of stars, column 5 the D of Done and column 9 the
  // exclamation mark.
  EXPECT_EQ(t.screen.ColourAt(doneRow, 1), 14);
  EXPECT_EQ(t.screen.ColourAt(doneRow, 5), 12);
  EXPECT_EQ(t.screen.ColourAt(doneRow, 9), 15);
  EXPECT_EQ(t.screen.ColourAt(doneRow, 11), 14);
}

// The limit is tested from both sides. A user record is 1,048 bytes, so 3,275 users make a file of
// 3,432,200 bytes, which still runs through; one record more must stop the run with error 9.
TEST(RunSequence, UserTableLimit) {
  for (int users : {3275, 3276}) {
    test::TestEnv t;
    test::Board board;
    test::WriteBoard(board, t.dir.path());
    test::WriteHostFile(test::DataFolder(board, t.dir.path()) + "/USERFILE.DAT",
                        std::string(static_cast<std::size_t>(users) * 1048, '\0'));
    t.clock.today = "06-15-1996";
    const int status = kudo::Run(t.env);
    if (users == 3275) {
      EXPECT_EQ(status, 0);
      continue;
    }
    EXPECT_EQ(status, 1);
    bool found = false;
    for (int r = 7; r < 25; ++r) {
      if (t.screen.RowTrimmed(r) == "Subscript out of range") {
        found = true;
        EXPECT_EQ(t.screen.RowTrimmed(r + 1), "Error occured accessing Unknown - Line 0");
        EXPECT_EQ(t.screen.RowTrimmed(r + 3), "Unexpected Error.  Please contact the author.");
      }
    }
    EXPECT_TRUE(found);
    const std::vector<std::string> log = test::LogTexts(LogOf(t));
    ASSERT_FALSE(log.empty());
    // The screen shows only the general text; the file, its count and the limit are told in the
    // log alone.
    EXPECT_EQ(log.back(),
              "Error 9: Subscript out of range accessing Unknown - Line 0: DATA\\USERFILE.DAT holds 3,276 users; "
              "at most 3,275 fit");
  }
}

TEST(RunSequence, ContestNotStartedStopsWithStatusZeroAndNoClosingLines) {
  test::TestEnv t;
  test::Board board;
  test::WriteBoard(board, t.dir.path());
  t.clock.today = "01-01-1996";  // scores 12-31-1995, before the start
  EXPECT_EQ(kudo::Run(t.env), 0);
  const std::string log = LogOf(t);
  EXPECT_TRUE(EndsWith(log, "Yesterday's Date = 12-31-1995\r\n")) << log;
  // The date is the last line logged, so the three closing lines of a completed run must be absent
  // although the status is 0.
  EXPECT_EQ(log.find("Files Closed"), std::string::npos);
  EXPECT_EQ(test::ReadHostFile(t.dir.File("FAILED.TXT")), "");
}

// The run log is written in blocks. A log the disk refuses must still stop
// the run with the report for KUDO.LOG: at start-up before any other file
// is touched, and later before the day's totals replace KUDO.DAT, so that a
// rerun once the disk is cleared does not count the day twice.
TEST(RunSequence, ALogTheDiskRefusesStopsTheRunBeforeAnythingIsStored) {
  struct Case {
    const char* what;
    const char* today;
    long failingWrite;  // of all writes of the run
  };
  // Since the log goes out in blocks, write 1 is the header and write 2 the lines gathered after
  // it. If another file came to be written earlier, these numbers would have to change; the check
  // of FailedName() below would show it.
  for (const Case& c : {Case{"the log header", "06-15-1996", 1},
                        Case{"the scan's lines, before the standings", "06-15-1996", 2},
                        Case{"the lines of a contest that has not begun", "01-01-1996", 2}}) {
    SCOPED_TRACE(c.what);
    test::TestEnv t;
    test::Board board;
    test::MessageSpec post;
    // The day before 06-15-1996, so that the scan has a post of the scored day. The carried totals
    // below give KUDO.DAT contents that must survive.
    post.postDate = "Jun 14, 1996";
    board.messages = {{"GENERAL", {post}}};
    board.kudoDat = std::vector<test::ScoreSpec>{{1, 7, 1, 800, 800}};
    test::WriteBoard(board, t.dir.path());
    const std::string kudoDat = test::DataFolder(board, t.dir.path()) + "/KUDO.DAT";
    const std::string oldScores = test::ReadHostFile(kudoDat);
    t.clock.today = c.today;
    test::FaultyFileSystem faulty(*t.files);
    faulty.FailAt(test::FileOp::kWrite, c.failingWrite, kDiskFull);
    // A new Env is needed, as the one in t does not go through the faulty file system. The checks
    // below read the host files directly, past the fault.
    Env env{t.screen, t.clock, faulty};

    EXPECT_EQ(kudo::Run(env), 1);
    EXPECT_TRUE(faulty.Fired());
    EXPECT_EQ(faulty.FailedName(), "KUDO.LOG");
    int reportRow = 0;
    for (int r = 7; r <= 25; ++r)
      if (t.screen.RowTrimmed(r) == "Disk full") reportRow = r;
    ASSERT_NE(reportRow, 0) << t.screen.RowTrimmed(7);
    EXPECT_EQ(t.screen.RowTrimmed(reportRow + 1), "Error occured accessing KUDO.LOG");
    EXPECT_EQ(test::ReadHostFile(kudoDat), oldScores);
    EXPECT_FALSE(test::HostFileExists(t.dir.File("BULLETIN.TXT")));
    // Only a failure of the header comes before FAILED.TXT is created; the later failures make no
    // claim about that file.
    if (c.failingWrite == 1) {
      EXPECT_FALSE(test::HostFileExists(t.dir.File("FAILED.TXT")));
      EXPECT_EQ(test::ReadHostFile(t.dir.File("KUDO.LOG")), "");
    }
  }
}

// The built program, as a scheduler runs it: the exit status tells failure.
TEST(RunSequence, ProgramExitsWithStatusOneAfterAReport) {
#if defined(_WIN32)
  GTEST_SKIP() << "started through a POSIX shell; kudo.exe's exit status is checked by the end-to-end comparison under Wine";
#else
  const char* binary = std::getenv("KUDO_BINARY");
  if (binary == nullptr) GTEST_SKIP() << "KUDO_BINARY not set";
  test::TempDir dir;
  // The folder is changed first, so a relative path such as ./kudo in KUDO_BINARY would be looked
  // up in the temporary folder: give an absolute one.
  const std::string command = "cd '" + dir.path() + "' && '" + binary + "' ignored args </dev/null 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  // The output is read to its end before pclose, so the program cannot block on a full pipe or
  // lose its reader.
  char buffer[4096];
  while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  const int status = pclose(pipe);
  // pclose returns a wait status; WEXITSTATUS has a meaning only once WIFEXITED holds.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_NE(output.find("Please run KUDO from your \\VBBS Direcory!"), std::string::npos) << output;
  EXPECT_EQ(output.find('\x1b'), std::string::npos) << "escape sequences in plain output";
#endif
}

}  // namespace
}  // namespace kudo
