// A dry run must do exactly what the real run does, and leave the board as
// it found it: the files it saves are compared with those a real run
// writes on a copy of the same board.

#include "run/dry_run.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "platform/files/host_file_system.h"
#include "platform/screen/screen_model.h"
#include "run/run_sequence.h"
#include "support/board_fixture.h"
#if !defined(_WIN32)
#include "support/child_process.h"
#endif
#include "support/test_env.h"
#include "support/tree_snapshot.h"

namespace kudo {
namespace {

namespace fs = std::filesystem;

using test::FilesBelow;

// What a run changed in a folder: each file created or changed, with its
// new bytes, and each file removed.
struct Changes {
  std::map<std::string, std::string> written;
  std::vector<std::string> removed;
};
Changes Between(const std::map<std::string, std::string>& before, const std::map<std::string, std::string>& after) {
  Changes changes;
  for (const auto& [path, bytes] : after) {
    const auto it = before.find(path);
    if (it == before.end() || it->second != bytes) changes.written[path] = bytes;
  }
  for (const auto& [path, bytes] : before) {
    if (after.count(path) == 0) changes.removed.push_back(path);
  }
  return changes;
}

// The files of a run to compare with a dry run's: the record of the scored
// day left out (a dry run keeps none), the board's folder masked in the log.
std::map<std::string, std::string> Comparable(std::map<std::string, std::string> files, const std::string& board) {
  for (auto it = files.begin(); it != files.end();) {
    const std::string name = fs::path(it->first).filename().string();
    if (name == "KUDO.DAY") {
      it = files.erase(it);
    } else {
      if (name == "KUDO.LOG") it->second = test::MaskFolder(it->second, board);
      ++it;
    }
  }
  return files;
}

using test::Post;

// A running contest with carried totals, yesterday's posts (one docked
// for its length) and last run's bulletin and failed ratio info file.
test::Board RunningBoard() {
  test::Board board;
  board.databases = {{"GENERAL", "General Discussion", 'A'}, {"CHAT", "Chatter", 'A'}};
  board.users = {{"Ann Poster", 10, 20, 10}, {"Bob Writer", 10, 5, 5}, {"Cy Reader", 10, 0, 0}};
  board.messages = {{"GENERAL", {Post(1, 800), Post(2, 1600), Post(3, 50)}}, {"CHAT", {Post(1, 400)}}};
  board.kudoCfg = std::vector<std::string>{"10", "Bytes", "0", "100", "0", "01-01-1996", "12-31-1996",
                                           "BULLETIN\\KUDO.BBS", "FAILED.TXT", "Y", "N", "NOTHING"};
  board.kudoDat = std::vector<test::ScoreSpec>{{1, 30, 2, 400, 800}, {2, 10, 1, 900, 900}, {3, 0, 0, 0, 0}};
  board.rawFiles = {{"BULLETIN/KUDO.BBS", "Yesterday's bulletin\r\n"}, {"FAILED.TXT", "0\r\n"}};
  return board;
}

struct PhaseCase {
  const char* what;
  test::Board board;
  std::string today;
  int status;
};

std::vector<PhaseCase> PhaseCases() {
  std::vector<PhaseCase> cases;
  cases.push_back({"running day", RunningBoard(), "06-15-1996", 0});
  {
    // Yesterday is the first day: the old totals are deleted first.
    test::Board b = RunningBoard();
    (*b.kudoCfg)[5] = "06-14-1996";
    cases.push_back({"first day", b, "06-15-1996", 0});
  }
  {
    test::Board b = RunningBoard();
    (*b.kudoCfg)[6] = "06-14-1996";
    cases.push_back({"final day", b, "06-15-1996", 0});
  }
  {
    // Names in another case than the board's files: the run still finds them.
    test::Board b = RunningBoard();
    b.dataPathField = "data";
    (*b.kudoCfg)[7] = "bulletin\\kudo.bbs";
    cases.push_back({"names in another case", b, "06-15-1996", 0});
  }
  {
    test::Board b = RunningBoard();
    (*b.kudoCfg)[7] = "NOWHERE\\KUDO.BBS";
    cases.push_back({"failing: the bulletin's folder is missing", b, "06-15-1996", 1});
  }
  {
    test::Board b = RunningBoard();
    b.kudoCfg->resize(11);
    cases.push_back({"failing: KUDO.CFG is short", b, "06-15-1996", 1});
  }
  return cases;
}

// The board's lock file, which the real run makes and a dry run, taking no
// lock, does not: it is no output of the day.
template <typename Files>
void WithoutTheLock(Files* written) {
  for (const char* lock : {"DATA/KUDO.LCK", "data/KUDO.LCK"}) written->erase(lock);
}

struct InProcessRun {
  explicit InProcessRun(const std::string& today) { clock.today = today; }
  ScreenModel screen;
  test::FakeClock clock;
};

// On a day already scored the dry run says that the log of the scoring
// run would be kept, and saves the log as the real run would leave it.
TEST(DryRun, SaysTheLogOfTheScoringRunWouldBeKept) {
  const PhaseCase c = PhaseCases().front();
  test::TempDir dir, scratch;
  test::WriteBoard(c.board, dir.path());
  auto files = MakeHostFileSystem(dir.path(), DriveMap{});
  InProcessRun first(c.today);
  Env env{first.screen, first.clock, *files};
  ASSERT_EQ(kudo::Run(env), 0);
  const std::string scoringLog = test::ReadHostFile(dir.File("KUDO.LOG"));

  InProcessRun again(c.today);
  Env dryEnv{again.screen, again.clock, *files};
  std::string preview, errors;
  const std::string saveFolder = scratch.File("saved");
  EXPECT_EQ(DryRun(dryEnv, RunOptions{true, false}, {dir.path(), saveFolder},
                   {[&](std::string_view t) { preview += t; }, [&](std::string_view t) { errors += t; }}),
            0);
  EXPECT_NE(preview.find("KUDO.LOG would keep the log it holds, with this run's lines added after it.\n"),
            std::string::npos)
      << preview;
  EXPECT_EQ(test::ReadHostFile(dir.File("KUDO.LOG")), scoringLog);
  EXPECT_EQ(test::ReadHostFile(saveFolder + "/KUDO.LOG").substr(0, scoringLog.size()), scoringLog);
}

TEST(DryRun, SavesExactlyWhatTheRealRunWritesAndChangesNothing) {
  for (const PhaseCase& c : PhaseCases()) {
    SCOPED_TRACE(c.what);
    test::TempDir real, dry, scratch;
    test::WriteBoard(c.board, real.path());
    test::WriteBoard(c.board, dry.path());
    const auto original = FilesBelow(real.path());

    InProcessRun realRun(c.today);
    auto realFiles = MakeHostFileSystem(real.path(), DriveMap{});
    Env realEnv{realRun.screen, realRun.clock, *realFiles};
    ASSERT_EQ(kudo::Run(realEnv), c.status);
    Changes changes = Between(original, FilesBelow(real.path()));
    changes.written = Comparable(changes.written, real.path());
    WithoutTheLock(&changes.written);
    EXPECT_EQ(changes.written.count("KUDO.LOG"), 1u);
    if (c.status == 0) {
      EXPECT_EQ(changes.written.count("DATA/KUDO.DAT") + changes.written.count("data/KUDO.DAT"), 1u);
    }

    const auto before = test::SnapshotTree(dry.path());
    InProcessRun dryRun(c.today);
    auto dryFiles = MakeHostFileSystem(dry.path(), DriveMap{});
    Env dryEnv{dryRun.screen, dryRun.clock, *dryFiles};
    std::string preview, errors;
    const std::string saveFolder = scratch.File("saved/here");
    const int status = DryRun(dryEnv, RunOptions{true, false}, {dry.path(), saveFolder},
                              {[&](std::string_view t) { preview += t; }, [&](std::string_view t) { errors += t; }});

    EXPECT_EQ(status, c.status);
    EXPECT_EQ(errors, "");
    for (int r = 1; r <= ScreenModel::kRows; ++r) EXPECT_EQ(dryRun.screen.Row(r), realRun.screen.Row(r)) << r;
    EXPECT_EQ(test::SnapshotTree(dry.path()), before) << "the board was changed";
    EXPECT_EQ(Comparable(FilesBelow(saveFolder), dry.path()), changes.written);
    for (const std::string& path : changes.removed) {
      EXPECT_NE(preview.find("Would delete " + path + "\n"), std::string::npos) << preview;
    }
    EXPECT_NE(preview.find("Dry run: nothing was written to the board.\n"), std::string::npos) << preview;
    // What would happen to the log: a fresh board's is replaced.
    EXPECT_NE(preview.find("KUDO.LOG would be replaced by this run's log.\n"), std::string::npos) << preview;
  }
}

TEST(DryRun, PreviewShowsTheBulletinTheFailuresAndTheChangedTotals) {
  test::TempDir dir;
  test::WriteBoard(RunningBoard(), dir.path());
  InProcessRun run("06-15-1996");
  auto files = MakeHostFileSystem(dir.path(), DriveMap{});
  Env env{run.screen, run.clock, *files};
  std::string preview;
  ASSERT_EQ(DryRun(env, RunOptions{true, false}, {dir.path(), ""},
                   {[&](std::string_view t) { preview += t; }, [](std::string_view) {}}),
            0);

  // The bulletin as a caller reads it: UTF-8, no colour codes, LF ends.
  EXPECT_NE(preview.find("The standings bulletin BULLETIN\\KUDO.BBS as callers would read it:\n\n     "
                         "\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500 Contest Open From "
                         "01-01-1996 Until 12-31-1996 \u2500"),
            std::string::npos)
      << preview;
  EXPECT_EQ(preview.find('\x03'), std::string::npos);
  EXPECT_EQ(preview.find('\r'), std::string::npos);
  // User 3's post was too short.
  EXPECT_NE(preview.find("The failed ratio info file FAILED.TXT would hold:\n\n0\n3\nTOOSHORT\n\n"), std::string::npos)
      << preview;
  // Ann: 30 + 100 + 50 points, 2 + 2 posts; Bob: 10 + 200, 1 + 1; Cy's
  // docked post leaves him at 0 points but one post.
  const std::string name = [](std::string n) { return n.resize(40, ' '), n; }("Ann Poster");
  EXPECT_NE(preview.find("Totals that would change (3 users), before -> after:\n"), std::string::npos) << preview;
  EXPECT_NE(preview.find("  " + name + "       30 -> 180            2 -> 4\n"), std::string::npos)
      << preview;
  EXPECT_NE(preview.find("Cy Reader"), std::string::npos);
  EXPECT_EQ(preview.find("Would delete"), std::string::npos);
  EXPECT_EQ(preview.find("Saved in"), std::string::npos);
}

// The preview's table of changed totals on every path a run takes to
// KUDO.DAT (or stops before it), and the output file names of a run that
// stopped before it read them: "before" is always the board's KUDO.DAT as
// it lies on disk.
TEST(DryRun, TotalsThatWouldChangeOnEveryPath) {
  struct Case {
    const char* what;
    test::Board board;
    std::vector<std::string> mornings;  // real runs first
    bool morePosts = false;             // then a late post of 06-14 by Cy
    RunOptions options;
    int status;
    std::string totals;                 // the preview's totals section
    const char* names = nullptr;        // what the preview says before it
    std::int64_t growScoresTo = 0;      // KUDO.DAT grown with holes to this after the mornings
  };
  const std::string ann = "  Ann Poster                              ";
  const std::string bob = "  Bob Writer                              ";
  const std::string cy = "  Cy Reader                               ";
  const std::string head = "  User                                       Points               Posts\n";
  RunOptions rescore{true, false};
  rescore.rescore = true;
  RunOptions catchUp{true, false};
  catchUp.catchUp = true;
  std::vector<Case> cases;
  {
    test::Board b = RunningBoard();
    (*b.kudoCfg)[5] = "06-14-1996";
    cases.push_back({"first day: last contest's KUDO.DAT", b, {}, false, {true, false}, 0,
                     "Totals that would change (3 users), before -> after:\n" + head + ann +
                         "       30 -> 150            2 -> 2\n" + bob + "       10 -> 200            1 -> 1\n" + cy +
                         "        0 -> 0              0 -> 1\n"});
    b.kudoDat.reset();
    cases.push_back({"first day: no KUDO.DAT", b, {}, false, {true, false}, 0,
                     "Totals that would change (3 users), before -> after:\n" + head + ann +
                         "        0 -> 150            0 -> 2\n" + bob + "        0 -> 200            0 -> 1\n" + cy +
                         "        0 -> 0              0 -> 1\n"});
  }
  {
    test::Board b = RunningBoard();
    b.kudoDat = std::vector<test::ScoreSpec>{{1, 30, 2, 400, 800}};
    cases.push_back({"KUDO.DAT shorter than the user file", b, {}, false, {true, false}, 0,
                     "Totals that would change (3 users), before -> after:\n" + head + ann +
                         "       30 -> 180            2 -> 4\n" + bob + "        0 -> 200            0 -> 1\n" + cy +
                         "        0 -> 0              0 -> 1\n"});
  }
  {
    // Records out of their places and one naming user 0.
    test::Board b = RunningBoard();
    b.kudoDat = std::vector<test::ScoreSpec>{{2, 10, 1, 900, 900}, {1, 30, 2, 400, 800}, {0, 7, 7, 0, 0}};
    cases.push_back({"KUDO.DAT's records out of place", b, {}, false, {true, false}, 0,
                     "Totals that would change (3 users), before -> after:\n" + head + ann +
                         "       30 -> 180            2 -> 4\n" + bob + "       10 -> 210            1 -> 2\n" + cy +
                         "        0 -> 0              0 -> 1\n"});
    // A record past the users, naming one of them, is kept but counts for
    // nothing; one naming a user past them stops the run.
    b.kudoDat = std::vector<test::ScoreSpec>{{1, 30, 2, 400, 800}, {2, 10, 1, 900, 900}, {3, 0, 0, 0, 0},
                                             {2, 99, 9, 0, 0}};
    cases.push_back({"KUDO.DAT longer than the user file", b, {}, false, {true, false}, 0,
                     "Totals that would change (3 users), before -> after:\n" + head + ann +
                         "       30 -> 180            2 -> 4\n" + bob + "       10 -> 210            1 -> 2\n" + cy +
                         "        0 -> 0              0 -> 1\n"});
    b.kudoDat = std::vector<test::ScoreSpec>{{1, 30, 2, 400, 800}, {5, 10, 1, 900, 900}};
    cases.push_back({"KUDO.DAT names a user past the user file", b, {}, false, {true, false}, 1,
                     "No totals would change: KUDO.DAT would not be written.\n"});
  }
  {
    // The day is scored again from KUDO.PRV, but shown against KUDO.DAT,
    // which holds the day as first scored.
    cases.push_back({"--rescore after a late post", RunningBoard(), {"06-15-1996"}, true, rescore, 0,
                     "Totals that would change (1 user), before -> after:\n" + head + cy +
                         "        0 -> 125            1 -> 2\n"});
    cases.push_back({"--rescore, nothing new", RunningBoard(), {"06-15-1996"}, false, rescore, 0,
                     "No user's totals would change.\n"});
    // Far past any score file a run loads: a rescore does not load it, and
    // its first records are still the day as first scored.
    cases.push_back({"--rescore, nothing new, KUDO.DAT grown to 16 MiB of holes", RunningBoard(), {"06-15-1996"},
                     false, rescore, 0, "No user's totals would change.\n", nullptr, std::int64_t{16} << 20});
  }
  {
    // 06-13 and 06-14 caught up at once, against KUDO.DAT after 06-12.
    test::Board b = RunningBoard();
    b.messages[0].second.push_back(Post(2, 2400, "Jun 13, 1996"));
    cases.push_back({"--catch-up of two days", b, {"06-13-1996"}, false, catchUp, 0,
                     "Totals that would change (3 users), before -> after:\n" + head + ann +
                         "       30 -> 180            2 -> 4\n" + bob + "       10 -> 510            1 -> 3\n" + cy +
                         "        0 -> 0              0 -> 1\n"});
  }
  {
    test::Board b = RunningBoard();
    (*b.kudoCfg)[5] = "07-01-1996";
    cases.push_back({"contest not started", b, {}, false, {true, false}, 0,
                     "No totals would change: KUDO.DAT would not be written.\n"});
    cases.push_back({"already scored", RunningBoard(), {"06-15-1996"}, false, {true, false}, 0,
                     "No totals would change: KUDO.DAT would not be written.\n"});
  }
  {
    test::Board b = RunningBoard();
    (*b.kudoCfg)[0] = "1E99";
    cases.push_back({"stopped before the output names", b, {}, false, {true, false}, 1,
                     "No totals would change: KUDO.DAT would not be written.\n",
                     "The standings bulletin BULLETIN\\KUDO.BBS would not be written.\n\n"
                     "The failed ratio info file FAILED.TXT would not be written.\n\n"});
    b = RunningBoard();
    b.missingFiles = {"DATA/NET.1"};
    cases.push_back({"stopped before KUDO.CFG", b, {}, false, {true, false}, 1,
                     "No totals would change: KUDO.DAT would not be written.\n",
                     "The standings bulletin BULLETIN\\KUDO.BBS would not be written.\n\n"
                     "The failed ratio info file FAILED.TXT would not be written.\n\n"});
    b = RunningBoard();
    b.kudoCfg->resize(8);
    cases.push_back({"KUDO.CFG ends before line 9", b, {}, false, {true, false}, 1,
                     "No totals would change: KUDO.DAT would not be written.\n", ""});
    b = RunningBoard();
    b.missingFiles = {"DATA/NET.1", "KUDO.CFG"};
    cases.push_back({"no KUDO.CFG", b, {}, false, {true, false}, 1,
                     "No totals would change: KUDO.DAT would not be written.\n", ""});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    test::WriteBoard(c.board, dir.path());
    auto files = MakeHostFileSystem(dir.path(), DriveMap{});
    for (const std::string& morning : c.mornings) {
      InProcessRun real(morning);
      Env env{real.screen, real.clock, *files};
      ASSERT_EQ(kudo::Run(env), 0) << morning;
    }
    if (c.growScoresTo > 0) fs::resize_file(dir.File("DATA/KUDO.DAT"), static_cast<std::uintmax_t>(c.growScoresTo));
    if (c.morePosts) {
      test::TempDir other;
      test::Board b = c.board;
      b.messages[0].second.push_back(Post(3, 1000));
      test::WriteBoard(b, other.path());
      test::WriteHostFile(dir.File("MSGS/GENERAL.DAT"), test::ReadHostFile(other.File("MSGS/GENERAL.DAT")));
    }
    InProcessRun run("06-15-1996");
    Env env{run.screen, run.clock, *files};
    std::string preview;
    EXPECT_EQ(DryRun(env, c.options, {dir.path(), ""},
                     {[&](std::string_view t) { preview += t; }, [](std::string_view) {}}),
              c.status);
    const std::string header = "\nDry run: what this run would have written.\n\n";
    ASSERT_EQ(preview.compare(0, header.size(), header), 0) << preview;
    std::size_t totals = std::string::npos;
    for (const char* start : {"No totals would change", "No user's totals", "Totals that would change"}) {
      totals = std::min(totals, preview.find(start));
    }
    const std::size_t log = preview.find("KUDO.LOG ", totals);
    ASSERT_NE(log, std::string::npos) << preview;
    EXPECT_EQ(preview.substr(totals, log - totals), c.totals) << preview;
    if (c.names != nullptr) {
      EXPECT_EQ(preview.substr(header.size(), totals - header.size()), c.names) << preview;
    }
  }
}

// DIR is never a folder of the board: not inside its home directory, and
// not a folder the run uses elsewhere (here the message folder). Every
// folder lies in one the test owns, named by relative fields, so that any
// scratch folder will do.
TEST(DryRun, RefusesToSaveIntoTheBoard) {
#if defined(_WIN32)
  GTEST_SKIP() << "save folders reached through symbolic links to the board's folders: POSIX-only here";
#endif
  test::TempDir scratch;
  const std::string homePath = scratch.File("home");
  const std::string elsewherePath = scratch.File("OUTSIDE");
  auto home = [&](std::string_view name) { return homePath + "/" + std::string(name); };
  auto elsewhere = [&](std::string_view name) { return elsewherePath + "/" + std::string(name); };
  fs::create_directories(homePath);
  fs::create_directories(elsewhere("BULLETIN"));
  test::Board board = RunningBoard();
  board.messagePathField = "..\\OUTSIDE\\MSGS";
  (*board.kudoCfg)[7] = "..\\OUTSIDE\\BULLETIN\\KUDO.BBS";
  test::WriteBoard(board, homePath);
  // A DIR below which the bulletin, outside the home directory and so saved
  // at its own path, would land in its own folder again (as it would
  // below "/").
  const std::string mirror = scratch.File("mirror");
  fs::create_directories(mirror + elsewherePath);
  fs::create_directory_symlink(elsewhere("BULLETIN"), mirror + elsewhere("BULLETIN"));
  // A DIR whose text climbs out of a link: read as text it lies outside the
  // home, but saving goes where the link leads, then up, into the home.
  fs::create_directory_symlink(home("DATA"), scratch.File("hop"));
  const auto homeBefore = test::SnapshotTree(homePath);
  const auto elsewhereBefore = test::SnapshotTree(elsewherePath);
  const auto mirrorBefore = test::SnapshotTree(mirror);

  struct Case {
    std::string dir;
    bool runs;  // the refusal comes after the run
  };
  const Case cases[] = {{homePath, false}, {home("DATA"), false}, {home("new/folder"), false},
                        {elsewhere("MSGS"), true}, {elsewhere("MSGS/../MSGS/"), true},
                        {mirror, true}, {scratch.File("hop/../new"), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dir);
    InProcessRun run("06-15-1996");
    auto files = MakeHostFileSystem(homePath, DriveMap{});
    Env env{run.screen, run.clock, *files};
    std::string preview, errors;
    EXPECT_EQ(DryRun(env, RunOptions{true, false}, {homePath, c.dir},
                     {[&](std::string_view t) { preview += t; }, [&](std::string_view t) { errors += t; }}),
              2);
    EXPECT_NE(errors.find("must never be a folder of the board itself"), std::string::npos) << errors;
    EXPECT_EQ(!preview.empty(), c.runs) << preview;
    EXPECT_EQ(test::SnapshotTree(homePath), homeBefore);
    EXPECT_EQ(test::SnapshotTree(elsewherePath), elsewhereBefore);
    EXPECT_EQ(test::SnapshotTree(mirror), mirrorBefore);
  }
}

// ---------------------------------------------------------------------------
// The built program, on its command line (started as a POSIX child, as
// another account through setpriv: the Linux builds only)
#if !defined(_WIN32)

// Runs argv in `folder` as the command line would, with a preloaded clock.
test::ProgramResult RunProgram(const std::vector<std::string>& argv, const std::string& folder) {
  test::ProgramOptions options;
  options.environment = test::PreloadedClockEnvironment();
  options.timeLimit = std::chrono::minutes(1);
  return test::RunProgram(argv, folder, options);
}

TEST(DryRunProgram, DryRunOptionsOnTheCommandLine) {
  test::ClockedKudo tools;
  if (auto missing = test::FindClockedKudo(&tools)) {
    if (!tools.HasClock()) GTEST_SKIP() << *missing;
    FAIL() << *missing;
  }
  const char* clock = "1996-06-15 00:15:00";

  // Permissions are tested as an ordinary user: as root the kernel
  // ignores them.
  const std::string setpriv = test::FindProgram("setpriv");
  std::vector<std::string> ordinaryUser;
  if (geteuid() == 0) ordinaryUser = {setpriv, "--reuid=65534", "--regid=65534", "--clear-groups"};

  struct Case {
    const char* what;
    test::Board board;
    int status;
    const char* readOnly = nullptr;  // a file made read-only, run as an ordinary user
  };
  test::Board failing = RunningBoard();
  (*failing.kudoCfg)[7] = "NOWHERE\\KUDO.BBS";
  const Case cases[] = {{"running day", RunningBoard(), 0},
                        {"failing board", failing, 1},
                        {"read-only KUDO.DAT", RunningBoard(), 1, "DATA/KUDO.DAT"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.readOnly != nullptr && geteuid() == 0 && setpriv.empty()) {
      std::cout << "[ skipped the case " << c.what << ": running as root and setpriv is missing ]" << std::endl;
      continue;
    }
    test::TempDir real, dry, scratch;
    test::WriteBoard(c.board, real.path());
    test::WriteBoard(c.board, dry.path());
    std::vector<std::string> prefix;
    test::ClockedKudo run = tools;
    if (c.readOnly != nullptr) {
      // The ordinary user runs copies in a folder it can reach: the build
      // folder may be closed to it.
      run = test::CopiedInto(tools, scratch.path());
      for (const test::TempDir* d : {&real, &dry, &scratch}) {
        for (const auto& entry : fs::recursive_directory_iterator(d->path())) {
          fs::permissions(entry.path(), fs::perms::all, fs::perm_options::add);
        }
        fs::permissions(d->path(), fs::perms::all, fs::perm_options::add);
      }
      const fs::perms readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
      fs::permissions(real.File(c.readOnly), readOnly);
      fs::permissions(dry.File(c.readOnly), readOnly);
      prefix = ordinaryUser;
    }
    auto command = [&](const std::vector<std::string>& args) {
      std::vector<std::string> argv = prefix;
      const std::vector<std::string> kudo = run.KudoAt(clock);
      argv.insert(argv.end(), kudo.begin(), kudo.end());
      argv.insert(argv.end(), args.begin(), args.end());
      return argv;
    };
    const auto original = FilesBelow(real.path());
    const test::ProgramResult realRun = RunProgram(command({}), real.path());
    ASSERT_EQ(realRun.status, c.status);
    Changes changes = Between(original, FilesBelow(real.path()));
    changes.written = Comparable(changes.written, real.path());
    WithoutTheLock(&changes.written);

    const auto before = test::SnapshotTree(dry.path());
    const std::string saved = scratch.File("saved");
    const test::ProgramResult dryRun = RunProgram(command({"--dry-run=" + saved}), dry.path());
    EXPECT_EQ(dryRun.status, c.status);
    EXPECT_EQ(test::SnapshotTree(dry.path()), before) << "the board was changed";
    auto savedFiles = Comparable(FilesBelow(saved), dry.path());
    for (auto* files : {&savedFiles, &changes.written}) {
      if (files->count("KUDO.LOG") != 0) (*files)["KUDO.LOG"] = test::MaskTimeStamps((*files)["KUDO.LOG"]);
    }
    EXPECT_EQ(savedFiles, changes.written);
    // The console as the real run's, then the preview.
    const std::string& realOut = realRun.out;
    const std::string& dryOut = dryRun.out;
    EXPECT_EQ(dryOut.substr(0, realOut.size()), realOut);
    EXPECT_NE(dryOut.find("Dry run: nothing was written to the board.\n", realOut.size()), std::string::npos)
        << dryOut;
    EXPECT_EQ(test::MaskFolder(dryRun.err, dry.path()), test::MaskFolder(realRun.err, real.path()));

    // -n: the same run, nothing saved, nothing changed.
    const test::ProgramResult nRun = RunProgram(command({"-n"}), dry.path());
    EXPECT_EQ(nRun.status, c.status);
    EXPECT_EQ(test::SnapshotTree(dry.path()), before) << "the board was changed";
    EXPECT_EQ(nRun.out.find("Saved in"), std::string::npos);
  }
}

#endif

}  // namespace
}  // namespace kudo
