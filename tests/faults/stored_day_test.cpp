// A failure after every output of the day is in place (the log's last
// write, closing the lock file, the user file or the log) loses nothing:
// the run exits 1, says on the console, on standard error and in the log
// (where it can still be written, its last line) that the day is stored,
// and the next run finds the day scored.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board_run.h"
#include "platform/error_numbers.h"
#include "run/failure_recording_file_system.h"
#include "support/faulty_file_system.h"
#include "sweep_board.h"

namespace kudo {
namespace {

using test::FileOp;

constexpr const char* kStoredLine = "The standings and totals of 06-14-1996 were stored; no rerun is needed.";
constexpr const char* kStoredCause = "the standings and totals of 06-14-1996 were stored before it; no rerun is needed";
const char* const kOutputs[] = {"DATA/KUDO.DAT", "DATA/KUDO.DAY", "DATA/KUDO.PRV", "BULLETIN.TXT", "FAILED.TXT"};

// The log's last line, without its line end.
std::string LastLine(const std::string& log) {
  std::string text = log;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  const std::size_t end = text.rfind('\n');
  return end == std::string::npos ? text : text.substr(end + 1);
}

TEST(StoredDay, AFailureAfterEveryOutputIsInPlaceSaysTheDayIsStored) {
  // The whole run, counted: its last write is the log's, and its last
  // closes the log, the lock and the user file, in this order from the end.
  const test::Board board = test::SweepBoard();
  test::BoardRun reference(board);
  test::FaultyFileSystem counter(*reference.files);
  ASSERT_EQ(reference.Run(counter), 0) << reference.Screen();
  const long writes = counter.Count(FileOp::kWrite);
  const long closes = counter.Count(FileOp::kClose);

  struct Case {
    const char* what;
    FileOp kind;
    long k;
    int error;
    const char* name;  // the file the failing operation works on
    bool logWritable;  // the log can still take the cause
  };
  const Case cases[] = {
      {"the log's last write", FileOp::kWrite, writes, kDiskFull, "KUDO.LOG", false},
      {"closing the user file", FileOp::kClose, closes - 2, kDeviceIoError, "DATA\\USERFILE.DAT", true},
      {"closing the lock file", FileOp::kClose, closes - 1, kDeviceIoError, "DATA\\KUDO.LCK", true},
      {"closing the log", FileOp::kClose, closes, kDeviceIoError, "KUDO.LOG", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::BoardRun run(board);
    test::FaultyFileSystem faulty(*run.files);
    faulty.FailAt(c.kind, c.k, c.error);
    test::CapturedErrors errors;
    Env env{run.screen, run.clock, faulty, &errors};
    EXPECT_EQ(kudo::Run(env), 1) << run.Screen();
    ASSERT_TRUE(faulty.Fired());
    EXPECT_EQ(faulty.FailedName(), c.name);

    // The report stays the screen's last lines; the line above it says
    // the day is stored.
    const std::vector<std::string>& site =
        c.kind == FileOp::kWrite ? test::kLogSite
                                 : std::vector<std::string>{"Unknown - Line 0", "",
                                                            "Unexpected Error.  Please contact the author."};
    test::ExpectReport(run, c.error == kDiskFull ? "Disk full" : "Device I/O error", site);
    EXPECT_EQ(run.LastRows(static_cast<int>(site.size()) + 2).front(), kStoredLine) << run.Screen();
    ASSERT_FALSE(errors.lines.empty());
    EXPECT_NE(errors.lines.back().find(kStoredCause), std::string::npos) << errors.lines.back();
    EXPECT_EQ(errors.lines.back().rfind("kudo: Error ", 0), 0u) << errors.lines.back();
    if (c.logWritable) {
      const std::string last = LastLine(run.File("KUDO.LOG"));
      EXPECT_NE(last.find(" Error "), std::string::npos) << last;
      EXPECT_NE(last.find(kStoredCause), std::string::npos) << last;
    }

    // Stored as the run without the failure stores it; the next run finds
    // the day scored and changes nothing.
    for (const char* output : kOutputs) EXPECT_EQ(run.File(output), reference.File(output)) << output;
    EXPECT_EQ(run.Run(), 0) << run.Screen();
    for (const char* output : kOutputs) EXPECT_EQ(run.File(output), reference.File(output)) << output;
  }
}

// After a catch-up the note names the last day stored, within one line.
TEST(StoredDay, AfterACatchUpTheNoteNamesTheLastDay) {
  // Scored last on the morning of 06-13: the run of 06-15 scores 06-13 and
  // 06-14.
  test::BoardRun run(test::SweepBoard(), "06-13-1996");
  ASSERT_EQ(run.Run(), 0) << run.Screen();
  run.clock.today = "06-15-1996";
  test::FaultyFileSystem faulty(*run.files);
  {
    test::BoardRun copy(test::SweepBoard(), "06-13-1996");
    ASSERT_EQ(copy.Run(), 0);
    copy.clock.today = "06-15-1996";
    test::FaultyFileSystem counting(*copy.files);
    ASSERT_EQ(copy.Run(counting), 0) << copy.Screen();
    faulty.FailAt(FileOp::kClose, counting.Count(FileOp::kClose), kDeviceIoError);
  }
  test::CapturedErrors errors;
  Env env{run.screen, run.clock, faulty, &errors};
  EXPECT_EQ(kudo::Run(env), 1) << run.Screen();
  ASSERT_TRUE(faulty.Fired());
  EXPECT_EQ(faulty.FailedName(), "KUDO.LOG");
  EXPECT_EQ(run.LastRows(5).front(), "The standings and totals up to 06-14-1996 were stored; no rerun is needed.")
      << run.Screen();
  ASSERT_FALSE(errors.lines.empty());
  EXPECT_NE(errors.lines.back().find("the standings and totals up to 06-14-1996 were stored before it"),
            std::string::npos)
      << errors.lines.back();
}

// A failure before the outputs are in place says nothing of the kind.
TEST(StoredDay, AFailureBeforeTheOutputsAreInPlaceDoesNotSayTheDayIsStored) {
  test::BoardRun run(test::SweepBoard());
  test::FaultyFileSystem faulty(*run.files);
  faulty.FailAtName(FileOp::kRename, "DATA\\KUDO.TMP", kDeviceIoError);
  test::CapturedErrors errors;
  Env env{run.screen, run.clock, faulty, &errors};
  EXPECT_EQ(kudo::Run(env), 1);
  ASSERT_TRUE(faulty.Fired());
  EXPECT_EQ(run.Screen().find("were stored"), std::string::npos) << run.Screen();
  ASSERT_FALSE(errors.lines.empty());
  EXPECT_EQ(errors.lines.back().find("were stored"), std::string::npos) << errors.lines.back();
}

}  // namespace
}  // namespace kudo
