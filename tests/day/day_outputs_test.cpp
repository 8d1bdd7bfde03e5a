// Boards that fail the way real ones do, run whole, then run again once
// the cause is mended: the totals must come to one clean scoring of the
// day, with its bulletin, failed ratio file and record.

#include "day/day_outputs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "faults/board_run.h"
#include "faults/sweep_board.h"
#include "platform/error_numbers.h"
#include "run/failure_recording_file_system.h"
#include "support/faulty_file_system.h"

namespace kudo {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kOutputs = {"DATA/KUDO.DAT", "BULLETIN.TXT", "FAILED.TXT", "DATA/KUDO.DAY"};

std::map<std::string, std::string> Outputs(const test::BoardRun& run) {
  std::map<std::string, std::string> outputs;
  for (const std::string& name : kOutputs) outputs[name] = run.File(name);
  return outputs;
}

struct Ran {
  int status;
  std::vector<std::string> errors;
};

Ran RunOn(test::BoardRun& run, FileSystem& files, bool rescore = false) {
  test::CapturedErrors errors;
  Env env{run.screen, run.clock, files, &errors};
  RunOptions options;
  options.rescore = rescore;
  return {kudo::Run(env, options), errors.lines};
}

struct Finding {
  const char* what;
  std::function<void(test::BoardRun&)> spoil;  // before the failing run
  test::FileOp failOp = test::FileOp::kAny;    // an injected failure, if any
  std::string failName;                        // ...of this file's first such operation
  int status;                                  // of the failing run
  std::string shown;                           // a line the failing run shows and logs
  std::function<void(test::BoardRun&)> mend;
  bool rescore = false;  // the run after mending
};

TEST(DayOutputs, AFailedOrRepeatedRunCountsTheDayOnce) {
  test::BoardRun clean(test::SweepBoard());
  ASSERT_EQ(clean.Run(), 0) << clean.Screen();
  const auto scored = Outputs(clean);

  const Finding findings[] = {
      {"KUDO.DAT hard-linked (written in place), its record blocked by a folder",
       [](test::BoardRun& run) {
         fs::create_hard_link(run.dir.File("DATA/KUDO.DAT"), run.dir.File("KUDO.BAK"));
         test::WriteHostFile(run.dir.File("DATA/KUDO.DA$/kept"), "");
       },
       test::FileOp::kAny, "", 1, "",
       [](test::BoardRun& run) { fs::remove_all(run.dir.File("DATA/KUDO.DA$")); }},
      {"the failed ratio file fails to be written",
       nullptr, test::FileOp::kWrite, "FAILED.TXT$", 1, "", nullptr},
      {"KUDO.DAT fails to go in place after the record",
       nullptr, test::FileOp::kRename, "DATA\\KUDO.TMP", 1, "", nullptr},
      {"a clock stepped back a day",
       [](test::BoardRun& run) {
         ASSERT_EQ(run.Run(), 0);
         run.clock.today = "06-14-1996";
       },
       test::FileOp::kAny, "", 1, "Yesterday, 06-13-1996, lies before 06-14-1996, the day last scored",
       [](test::BoardRun& run) { run.clock.today = "06-15-1996"; }},
      {"NET.1 names another node: nothing counts",
       [](test::BoardRun& run) { test::WriteHostFile(run.dir.File("DATA/NET.1"), "NODE     9\r\n"); },
       test::FileOp::kAny, "", 0, "",
       [](test::BoardRun& run) { test::WriteHostFile(run.dir.File("DATA/NET.1"), "NODE     1\r\n"); }, true},
  };
  for (const Finding& f : findings) {
    SCOPED_TRACE(f.what);
    test::BoardRun run(test::SweepBoard());
    if (f.spoil) f.spoil(run);
    const auto before = Outputs(run);
    test::FaultyFileSystem faulty(*run.files);
    if (f.failOp != test::FileOp::kAny) {
      faulty.FailAtName(f.failOp, f.failName, f.failOp == test::FileOp::kWrite ? kDiskFull : kDeviceIoError);
    }
    const Ran failing = RunOn(run, faulty);
    EXPECT_EQ(failing.status, f.status) << run.Screen();
    if (f.status == 1) {
      // A failing run leaves every output as it was, or (past the point
      // where its outputs go in place) a state the next run completes.
      EXPECT_EQ(run.File("DATA/KUDO.DAT"), before.at("DATA/KUDO.DAT")) << "the day stored by a failing run";
      if (f.failName != "DATA\\KUDO.TMP") {
        // Nothing of the day in place: not the record, and the failed
        // ratio file is not emptied.
        EXPECT_TRUE(Outputs(run) == before) << "a failing run changed an output";
      }
      EXPECT_FALSE(failing.errors.empty());
    }
    if (!f.shown.empty()) {
      EXPECT_NE(run.Screen().find(f.shown), std::string::npos) << run.Screen();
      EXPECT_NE(run.File("KUDO.LOG").find(f.shown), std::string::npos);
      EXPECT_EQ(failing.errors.size(), 1u);
      EXPECT_TRUE(Outputs(run) == before) << "a refused run changed an output";
    }
    if (std::string(f.what).find("NET.1") != std::string::npos) {
      // The warning names the board's node number and the others.
      const std::string warning =
          "no post of yesterday came from this board's node number 9; 4 came from other node numbers: 1 (4)";
      EXPECT_NE(run.File("KUDO.LOG").find(" - Warning: " + warning), std::string::npos) << run.File("KUDO.LOG");
      EXPECT_EQ(failing.errors, std::vector<std::string>{"kudo: warning: " + warning});
    }

    if (f.mend) f.mend(run);
    const Ran again = RunOn(run, *run.files, f.rescore);
    EXPECT_EQ(again.status, 0) << run.Screen();
    EXPECT_TRUE(Outputs(run) == scored) << "not one clean scoring of the day";
    EXPECT_NE(run.File("KUDO.LOG").find(" - KUDO ran to completion."), std::string::npos);
    // And a run after it finds the day scored.
    EXPECT_EQ(RunOn(run, *run.files).status, 0);
    EXPECT_TRUE(Outputs(run) == scored);
  }
}

// KUDO.DAT closed after its totals are read: a close that fails may have
// lost what the file holds, so the run stops there with its report.
TEST(DayOutputs, AFailedCloseOfTheLoadedScoreFileStopsTheRun) {
  test::BoardRun run(test::SweepBoard());
  const auto before = Outputs(run);
  test::FaultyFileSystem faulty(*run.files);
  faulty.FailAtName(test::FileOp::kClose, "DATA\\KUDO.DAT", kDeviceIoError);
  EXPECT_EQ(run.Run(faulty), 1) << run.Screen();
  ASSERT_TRUE(faulty.Fired());
  test::ExpectReport(run, "Device I/O error", test::kSettingsSite);
  EXPECT_EQ(run.File("KUDO.LOG").find("Creating Score Bulletin"), std::string::npos);
  EXPECT_TRUE(Outputs(run) == before);
}

// KUDO.CFG naming one file for the bulletin and the failed ratio info
// file: the bulletin, written last, is what it holds, as it always was.
TEST(DayOutputs, OneFileForBulletinAndFailedRatioFileHoldsTheBulletin) {
  test::Board board = test::SweepBoard();
  (*board.kudoCfg)[8] = "BULLETIN.TXT";
  test::BoardRun run(board);
  ASSERT_EQ(run.Run(), 0) << run.Screen();
  test::BoardRun reference(test::SweepBoard());
  ASSERT_EQ(reference.Run(), 0);
  EXPECT_EQ(run.File("BULLETIN.TXT"), reference.File("BULLETIN.TXT"));
  EXPECT_EQ(run.File("DATA/KUDO.DAT"), reference.File("DATA/KUDO.DAT"));
  EXPECT_FALSE(run.Exists("BULLETIN.TXT$"));
}

}  // namespace
}  // namespace kudo
