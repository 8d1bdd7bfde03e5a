// Each day is scored once: KUDO.DAY in the data folder records the day the
// last run scored and the digest of the KUDO.DAT it stored, so that a
// second run that day finds nothing to add. Whole runs on real files.

#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "faults/board_run.h"
#include "platform/error_numbers.h"
#include "day/crc32.h"
#include "day/day_record.h"
#include "run/failure_recording_file_system.h"
#include "support/faulty_file_system.h"
#include "support/memory_file_system.h"

namespace kudo {
namespace {

namespace fs = std::filesystem;

using test::Post;

// Yesterday (06-14-1996) a long post of user 1 and a short, docked one of
// user 2; carried totals; the contest began on 06-14 for FirstDay().
test::Board DayBoard(const char* start = "01-01-1996") {
  test::Board board;
  board.users = {{"Ann Poster", 10, 20, 10}, {"Bob Writer", 10, 8, 4}};
  board.messages = {{"GENERAL", {Post(1, 800), Post(2, 50), Post(1, 400, "Jun 13, 1996")}}};
  board.kudoCfg = std::vector<std::string>{"10", "Bytes", "0", "100", "0", start, "12-31-1996",
                                           "BULLETIN.TXT", "FAILED.TXT", "Y", "N", "NOTHING"};
  board.kudoDat = std::vector<test::ScoreSpec>{{1, 40, 2, 0, 700}, {2, 10, 1, 0, 300}};
  return board;
}

// The files a scoring run writes, besides its log.
const std::vector<std::string> kOutputs = {"DATA/KUDO.DAT", "DATA/KUDO.DAY", "BULLETIN.TXT", "FAILED.TXT"};

std::map<std::string, std::string> Outputs(const test::BoardRun& run) {
  std::map<std::string, std::string> files;
  for (const std::string& name : kOutputs) files[name] = run.File(name);
  return files;
}

std::int64_t ModifiedAt(const test::BoardRun& run, const std::string& name) {
  std::error_code ec;
  const auto time = std::filesystem::last_write_time(run.dir.File(name), ec);
  if (ec) return -1;
  return static_cast<std::int64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count());
}

std::string DigestRecord(const std::string& day, const std::string& scores) {
  return DayRecordText(day, Crc32(0, scores.data(), scores.size()));
}

int RunWith(test::BoardRun& run, const RunOptions& options) {
  Env env{run.screen, run.clock, *run.files};
  return run.status = kudo::Run(env, options);
}

bool Shows(const test::BoardRun& run, const std::string& text) {
  return run.Screen().find(text) != std::string::npos;
}

const std::string kAlreadyScored = "Yesterday, 06-14-1996, was already scored - nothing to add";

TEST(OnceADay, ASecondRunThatDayChangesNothingAndARestoredScoreFileIsScoredAgain) {
  test::BoardRun run(DayBoard());
  const std::string before = run.File("DATA/KUDO.DAT");
  ASSERT_EQ(run.Run(), 0) << run.Screen();
  const auto first = Outputs(run);
  EXPECT_NE(first.at("DATA/KUDO.DAT"), before);
  EXPECT_NE(first.at("FAILED.TXT"), "0\r\n") << "user 2 is docked";
  EXPECT_EQ(first.at("DATA/KUDO.DAY"), DigestRecord("06-14-1996", first.at("DATA/KUDO.DAT")));

  // The second run: shown and logged, exit status 0, every output as it
  // was, and its lines after the log of the run that scored the day.
  const std::string scoringLog = run.File("KUDO.LOG");
  std::map<std::string, std::int64_t> times;
  for (const std::string& name : kOutputs) times[name] = ModifiedAt(run, name);
  ASSERT_EQ(run.Run(), 0) << run.Screen();
  EXPECT_TRUE(Shows(run, kAlreadyScored)) << run.Screen();
  EXPECT_FALSE(Shows(run, "*** Done! ***")) << run.Screen();
  EXPECT_TRUE(Outputs(run) == first);
  for (const std::string& name : kOutputs) EXPECT_EQ(ModifiedAt(run, name), times[name]) << name;
  const std::vector<std::string> log = test::LogTexts(run.File("KUDO.LOG"));
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log[log.size() - 3], kAlreadyScored);
  EXPECT_EQ(log.back(), "Run KUDO with --rescore to score the day again");
  const std::string both = run.File("KUDO.LOG");
  EXPECT_EQ(both.substr(0, scoringLog.size()), scoringLog);
  EXPECT_EQ(both.find("Creating Score Bulletin", scoringLog.size()), std::string::npos);

  // A KUDO.DAT put back from a copy has another digest: the day is scored
  // again, exactly as the first time.
  test::WriteHostFile(run.dir.File("DATA/KUDO.DAT"), before);
  ASSERT_EQ(run.Run(), 0) << run.Screen();
  EXPECT_FALSE(Shows(run, kAlreadyScored));
  EXPECT_TRUE(Outputs(run) == first);

  // --rescore scores the day again in place of its first scoring, from
  // the totals before it: the outputs of one scoring, not of two.
  RunOptions rescore;
  rescore.rescore = true;
  ASSERT_EQ(RunWith(run, rescore), 0) << run.Screen();
  EXPECT_TRUE(Outputs(run) == first);
  EXPECT_EQ(run.File("DATA/KUDO.DAT").substr(4, 4), test::EncodeScoreRecord({0, 140}).substr(4, 4))
      << "40 + 100";

  // Without the totals before the day, --rescore changes nothing.
  std::filesystem::remove(run.dir.File("DATA/KUDO.PRV"));
  EXPECT_EQ(RunWith(run, rescore), 1) << run.Screen();
  EXPECT_TRUE(Outputs(run) == first);
  EXPECT_TRUE(Shows(run, "were not kept")) << run.Screen();
}

TEST(OnceADay, TheFirstContestDayRunTwiceKeepsItsScores) {
  test::BoardRun run(DayBoard("06-14-1996"));
  ASSERT_EQ(run.Run(), 0) << run.Screen();
  EXPECT_NE(run.File("KUDO.LOG").find("First Day Of Contest - Deleting old KUDO.DAT file"), std::string::npos);
  const auto first = Outputs(run);
  // The carried totals were cleared: user 1 has this day's 100 points.
  EXPECT_EQ(first.at("DATA/KUDO.DAT").substr(4, 4), test::EncodeScoreRecord({0, 100}).substr(4, 4));

  ASSERT_EQ(run.Run(), 0) << run.Screen();
  EXPECT_TRUE(Shows(run, kAlreadyScored)) << run.Screen();
  const std::string log = run.File("KUDO.LOG");
  EXPECT_EQ(log.find("First Day Of Contest", log.find(kAlreadyScored)), std::string::npos);
  EXPECT_TRUE(Outputs(run) == first);
}

TEST(OnceADay, AMissingOrDamagedRecordIsNoError) {
  // The record a run that scored yesterday on this very KUDO.DAT would
  // have left, and variants that each fail one of its tests.
  const std::string carried = test::BoardRun(DayBoard()).File("DATA/KUDO.DAT");
  const std::uint32_t digest = Crc32(0, carried.data(), carried.size());
  struct Case {
    const char* what;
    std::optional<std::string> record;  // nullopt: no KUDO.DAY
    bool alreadyScored;
  };
  const Case cases[] = {
      {"the record of yesterday and this KUDO.DAT", DayRecordText("06-14-1996", digest), true},
      {"no record", std::nullopt, false},
      {"empty", "", false},
      {"cut short", DayRecordText("06-14-1996", digest).substr(0, 15), false},
      {"garbage", "\x1A\xFF\x00garbage", false},
      {"another day", DayRecordText("06-13-1996", digest), false},
      {"another digest", DayRecordText("06-14-1996", digest ^ 1), false},
  };
  test::BoardRun reference(DayBoard());
  ASSERT_EQ(reference.Run(), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::BoardRun run(DayBoard());
    if (c.record) test::WriteHostFile(run.dir.File("DATA/KUDO.DAY"), *c.record);
    ASSERT_EQ(run.Run(), 0) << run.Screen();
    EXPECT_EQ(Shows(run, kAlreadyScored), c.alreadyScored) << run.Screen();
    if (c.alreadyScored) {
      EXPECT_EQ(run.File("DATA/KUDO.DAT"), carried);
      EXPECT_EQ(run.File("DATA/KUDO.DAY"), *c.record);
      EXPECT_FALSE(run.Exists("BULLETIN.TXT"));
      EXPECT_FALSE(run.Exists("FAILED.TXT")) << "the failed ratio info file is not even created";
    } else {
      // Scored as usual, and recorded afresh.
      EXPECT_TRUE(Outputs(run) == Outputs(reference));
    }
    EXPECT_FALSE(run.Exists("DATA/KUDO.DA$"));
  }
}

// KUDO.DAY is in place before KUDO.DAT: a run cut off between the two
// leaves the old KUDO.DAT, which the record does not describe, so the next
// run scores the day.
TEST(OnceADay, ARunCutOffBeforeTheScoresAreInPlaceIsScoredAgain) {
  test::BoardRun reference(DayBoard());
  ASSERT_EQ(reference.Run(), 0);

  test::BoardRun run(DayBoard());
  const std::string before = run.File("DATA/KUDO.DAT");
  {
    test::FaultyFileSystem faulty(*run.files);
    // The renames: bulletin, failed ratio file, KUDO.PRV, KUDO.DAY, KUDO.DAT.
    faulty.FailAt(test::FileOp::kRename, 5, kDeviceIoError);
    EXPECT_EQ(run.Run(faulty), 1);
    ASSERT_TRUE(faulty.Fired());
    ASSERT_EQ(faulty.FailedName(), "DATA\\KUDO.TMP");
  }
  EXPECT_EQ(run.File("DATA/KUDO.DAT"), before);
  EXPECT_EQ(run.File("DATA/KUDO.DAY"), reference.File("DATA/KUDO.DAY"));

  ASSERT_EQ(run.Run(), 0) << run.Screen();
  EXPECT_FALSE(Shows(run, kAlreadyScored));
  EXPECT_TRUE(Outputs(run) == Outputs(reference));
  ASSERT_EQ(run.Run(), 0);
  EXPECT_TRUE(Shows(run, kAlreadyScored));
}

// The check of the record, failed at each of its steps: the run ends with
// the report of the settings stage, and nothing is changed.
TEST(OnceADay, AFailingCheckChangesNothing) {
  test::BoardRun scored(DayBoard());
  ASSERT_EQ(scored.Run(), 0);
  const auto first = Outputs(scored);
  long operations = 0;
  {
    test::FaultyFileSystem counter(*scored.files);
    ASSERT_EQ(scored.Run(counter), 0);
    ASSERT_TRUE(Shows(scored, kAlreadyScored));
    operations = counter.Count(test::FileOp::kAny);
  }
  long checked = 0;
  for (long k = 1; k <= operations; ++k) {
    test::BoardRun run(DayBoard());
    ASSERT_EQ(run.Run(), 0);
    test::FaultyFileSystem faulty(*run.files);
    faulty.FailAt(test::FileOp::kAny, k, kDeviceIoError);
    const int status = run.Run(faulty);
    ASSERT_TRUE(faulty.Fired());
    SCOPED_TRACE("operation " + std::to_string(k) + " on " + faulty.FailedName());
    EXPECT_TRUE(Outputs(run) == first);
    const std::string& name = faulty.FailedName();
    if (name == "DATA\\KUDO.DAY" || name == "DATA\\KUDO.DAT") {
      ++checked;
      EXPECT_EQ(status, 1);
      test::ExpectReport(run, "Device I/O error", test::kSettingsSite);
    }
  }
  // Open, read and close of each file, and the length of KUDO.DAT.
  EXPECT_EQ(checked, 7);
}

TEST(OnceADay, RunsThatScoreNothingLeaveTheRecordAlone) {
  struct Case {
    const char* what;
    const char* today;
    bool dryRun;
  };
  for (const Case& c : {Case{"contest not started", "01-01-1996", false},
                        Case{"contest ended", "01-02-1997", false}}) {
    SCOPED_TRACE(c.what);
    for (const bool withRecord : {false, true}) {
      test::BoardRun run(DayBoard(), c.today);
      if (withRecord) test::WriteHostFile(run.dir.File("DATA/KUDO.DAY"), "earlier record\r\n");
      RunOptions options;
      options.dryRun = c.dryRun;
      ASSERT_EQ(RunWith(run, options), 0) << run.Screen();
      EXPECT_EQ(run.Exists("DATA/KUDO.DAY"), withRecord);
      if (withRecord) {
        EXPECT_EQ(run.File("DATA/KUDO.DAY"), "earlier record\r\n");
      }
      EXPECT_FALSE(run.Exists("DATA/KUDO.DA$"));
    }
  }
}

// A --rescore that fails at any step, once the cause is gone, is mended
// by the next --rescore: the day counts once, from what the bases hold.
// (Here the first scoring counted nothing: NET.1 named another node.)
TEST(OnceADay, ARescoreThatFailedAtAnyStepIsMendedByTheNextRescore) {
  test::BoardRun reference(DayBoard());
  ASSERT_EQ(reference.Run(), 0);
  test::Board wrongNode = DayBoard();
  wrongNode.net1FirstLine = "NODE     2";
  const auto scoredWrongly = [&] {
    auto run = std::make_unique<test::BoardRun>(wrongNode);
    EXPECT_EQ(run->Run(), 0);
    test::WriteHostFile(run->dir.File("DATA/NET.1"), "NODE     1\r\n");
    return run;
  };
  RunOptions rescore;
  rescore.rescore = true;
  long operations = 0;
  {
    auto run = scoredWrongly();
    test::FaultyFileSystem counter(*run->files);
    Env env{run->screen, run->clock, counter};
    ASSERT_EQ(kudo::Run(env, rescore), 0) << run->Screen();
    operations = counter.Count(test::FileOp::kAny);
    ASSERT_TRUE(Outputs(*run) == Outputs(reference));
  }
  for (long k = 1; k <= operations; ++k) {
    auto run = scoredWrongly();
    test::FaultyFileSystem faulty(*run->files);
    faulty.FailAt(test::FileOp::kAny, k, kDeviceIoError);
    Env env{run->screen, run->clock, faulty};
    kudo::Run(env, rescore);
    ASSERT_TRUE(faulty.Fired());
    SCOPED_TRACE("operation " + std::to_string(k) + " on " + faulty.FailedName());
    EXPECT_EQ(RunWith(*run, rescore), 0) << run->Screen();
    EXPECT_TRUE(Outputs(*run) == Outputs(reference));
    EXPECT_EQ(run->File("DATA/KUDO.PRV"), reference.File("DATA/KUDO.PRV"));
  }
}

// "Delete KUDO.DAT to start the totals from zero": the same morning, as
// the next, the run starts from no totals, never from those kept in
// KUDO.PRV; it leaves what a board without KUDO.DAT leaves that morning.
TEST(OnceADay, AScoreFileDeletedByHandStartsTheTotalsFromZero) {
  struct Case {
    const char* what;
    const char* morning;
    bool rescore;
  };
  for (const Case& c : {Case{"the same morning", "06-15-1996", false},
                        Case{"the same morning, --rescore", "06-15-1996", true},
                        Case{"the next morning", "06-16-1996", false}}) {
    SCOPED_TRACE(c.what);
    test::Board fresh = DayBoard();
    fresh.kudoDat.reset();
    test::BoardRun reference(fresh, c.morning);
    ASSERT_EQ(reference.Run(), 0);

    test::BoardRun run(DayBoard());
    ASSERT_EQ(run.Run(), 0);
    std::filesystem::remove(run.dir.File("DATA/KUDO.DAT"));
    run.clock.today = c.morning;
    RunOptions options;
    options.rescore = c.rescore;
    ASSERT_EQ(RunWith(run, options), 0) << run.Screen();
    EXPECT_TRUE(Outputs(run) == Outputs(reference));
    EXPECT_EQ(run.File("DATA/KUDO.PRV"), reference.File("DATA/KUDO.PRV"));
  }
}

// A data folder that takes no new file: KUDO.DAT, KUDO.DAY and KUDO.PRV
// are written in place there, and a KUDO.DAT torn while written is told
// and mended only with the record and the kept totals already there. A
// run that finds them missing says so before the scan and changes
// nothing; once they are made, as it says, it leaves what a run in an
// open folder leaves, and mends a torn KUDO.DAT from KUDO.PRV.
TEST(OnceADay, ADataFolderThatTakesNoNewFileNeedsTheRecordAndTheKeptTotalsThere) {
  test::BoardRun open(DayBoard());
  ASSERT_EQ(open.Run(), 0);
  const auto all = [](const test::MemoryFileSystem& files) {
    std::map<std::string, std::optional<std::string>> outputs;
    for (const char* name : {"/board/DATA/KUDO.DAT", "/board/DATA/KUDO.DAY", "/board/DATA/KUDO.PRV",
                             "/board/BULLETIN.TXT", "/board/FAILED.TXT"}) {
      outputs[name] = files.ReadFile(name);
    }
    return outputs;
  };
  const auto runOn = [](test::MemoryFileSystem& files, test::CapturedErrors* errors) {
    ScreenModel screen;
    test::FakeClock clock;
    clock.today = "06-15-1996";
    Env env{screen, clock, files, errors};
    return kudo::Run(env);
  };
  struct Case {
    const char* what;
    std::vector<const char*> there;  // of KUDO.DAY and KUDO.PRV
    std::string refusal;             // empty: the run goes on
  };
  const Case cases[] = {
      {"neither", {},
       "KUDO.DAY and KUDO.PRV cannot be written in DATA\\, which takes no new file (KUDO.DAT is written there in "
       "place): create them there, empty and writable, or let the folder take new files. Nothing was changed"},
      {"no kept totals", {"KUDO.DAY"},
       "KUDO.PRV cannot be written in DATA\\, which takes no new file (KUDO.DAT is written there in place): "
       "create it there, empty and writable, or let the folder take new files. Nothing was changed"},
      {"both", {"KUDO.DAY", "KUDO.PRV"}, ""},
  };
  test::BoardRun disk(DayBoard());
  const auto lay = [&](const std::vector<const char*>& there) {
    test::HostRights rights;
    rights.closedFolders = {"/board/DATA"};
    auto files = std::make_unique<test::MemoryFileSystem>("/board", rights);
    for (const auto& [path, bytes] : disk.Files()) files->WriteFile("/board/" + path, bytes);
    files->MakeFolder("/board/MSGS");
    for (const char* name : there) files->WriteFile(std::string("/board/DATA/") + name, "");
    return files;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto files = lay(c.there);
    if (!c.refusal.empty()) {
      const auto before = all(*files);
      test::CapturedErrors errors;
      EXPECT_EQ(runOn(*files, &errors), 1);
      EXPECT_EQ(errors.lines, std::vector<std::string>{"kudo: " + c.refusal});
      EXPECT_TRUE(all(*files) == before);
      EXPECT_NE(files->ReadFile("/board/KUDO.LOG").value_or("").find(c.refusal), std::string::npos);
      // As the line says.
      files = lay({"KUDO.DAY", "KUDO.PRV"});
    }
    ASSERT_EQ(runOn(*files, nullptr), 0);
    for (const auto& [name, bytes] : all(*files)) {
      EXPECT_EQ(bytes, std::optional<std::string>(open.File(name.substr(7)))) << name;
    }
    // KUDO.DAT torn in place after its first record (the record and the
    // kept totals in place before it): the next run scores the day from
    // KUDO.PRV, once.
    const std::string whole = *files->ReadFile("/board/DATA/KUDO.DAT");
    auto torn = files->AfterPowerCut();
    torn->WriteFile("/board/DATA/KUDO.DAT", whole.substr(0, 20) + disk.File("DATA/KUDO.DAT").substr(20));
    EXPECT_EQ(runOn(*torn, nullptr), 0);
    EXPECT_EQ(torn->ReadFile("/board/DATA/KUDO.DAT"), whole) << "the day lost or counted twice";
  }
}

// The same on disk, where the data folder is one the run's account may
// not write (root may: TestUserRun runs this as an ordinary user).
TEST(PermissionOnceADay, ADataFolderOnDiskThatTakesNoNewFileIsRefusedUntilTheFilesAreThere) {
#if defined(_WIN32)
  GTEST_SKIP() << "a data folder closed with chmod: POSIX modes";
#else
  if (geteuid() == 0) GTEST_SKIP() << "root bypasses file permissions; TestUserRun runs this as an ordinary user";
  test::BoardRun open(DayBoard());
  ASSERT_EQ(open.Run(), 0);
  test::BoardRun run(DayBoard());
  const std::string data = run.dir.File("DATA");
  ASSERT_EQ(chmod(data.c_str(), 0555), 0);
  const auto before = Outputs(run);
  test::CapturedErrors errors;
  {
    Env env{run.screen, run.clock, *run.files, &errors};
    EXPECT_EQ(kudo::Run(env), 1) << run.Screen();
  }
  EXPECT_EQ(errors.lines,
            std::vector<std::string>{"kudo: KUDO.DAY and KUDO.PRV cannot be written in DATA\\, which takes no new "
                                     "file (KUDO.DAT is written there in place): create them there, empty and "
                                     "writable, or let the folder take new files. Nothing was changed"});
  EXPECT_TRUE(Outputs(run) == before);
  // As the line says.
  ASSERT_EQ(chmod(data.c_str(), 0755), 0);
  test::WriteHostFile(run.dir.File("DATA/KUDO.DAY"), "");
  test::WriteHostFile(run.dir.File("DATA/KUDO.PRV"), "");
  ASSERT_EQ(chmod(data.c_str(), 0555), 0);
  EXPECT_EQ(run.Run(), 0) << run.Screen();
  EXPECT_TRUE(Outputs(run) == Outputs(open));
  EXPECT_EQ(run.File("DATA/KUDO.PRV"), open.File("DATA/KUDO.PRV"));
  ASSERT_EQ(chmod(data.c_str(), 0755), 0);
#endif
}

}  // namespace
}  // namespace kudo
