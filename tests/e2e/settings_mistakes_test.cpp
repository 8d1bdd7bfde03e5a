// The sysop's own mistakes in KUDO.CFG, on the built kudo as cron runs it:
// a contest date that is no date, or a first day after the last, stops the
// run before anything is changed; a number line that may not say what was
// meant is warned of, and the run is the same as with the value it took.

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/board_fixture.h"
#include "support/child_process.h"
#include "support/test_env.h"
#include "support/tree_snapshot.h"

namespace kudo::test {
namespace {

// Run on 06-15-1996: yesterday's posts of two users, one of them docked
// for a short post; the contest runs through 1996.
Board DayBoard(const std::map<int, std::string>& changed = {}) {
  Board board;
  board.users = {{"Ann Poster", 10, 20, 10}, {"Bob Writer", 10, 8, 4}};
  board.messages = {{"GENERAL", {Post(1, 800), Post(2, 50), Post(1, 2400)}}};
  board.kudoCfg = std::vector<std::string>{"10", "Bytes", "0", "100", "250", "01-01-1996", "12-31-1996",
                                           "BULLETIN.TXT", "FAILED.TXT", "Y", "N", "NOTHING"};
  for (const auto& [line, text] : changed) (*board.kudoCfg)[static_cast<std::size_t>(line - 1)] = text;
  return board;
}

constexpr const char* kClock = "1996-06-15 08:00:00";

// What a run that goes on leaves: the day's outputs.
std::map<std::string, std::string> Outputs(const std::string& board) {
  std::map<std::string, std::string> files;
  for (const char* name : {"DATA/KUDO.DAT", "DATA/KUDO.DAY", "BULLETIN.TXT", "FAILED.TXT"}) {
    files[name] = ReadHostFile(board + "/" + name);
  }
  return files;
}

std::string NotADate(int line, const std::string& text, const std::string& why) {
  return "line " + std::to_string(line) + " of KUDO.CFG holds \"" + text + "\", but the contest's " +
         (line == 6 ? "first" : "last") + " day is needed there, as MM-DD-YYYY" + why + "; nothing was changed";
}

TEST(SettingsMistakes, AContestDateThatIsNoDateChangesNothing) {
  ClockedKudo tools;
  if (auto missing = FindClockedKudo(&tools)) {
    if (!tools.HasClock()) GTEST_SKIP() << *missing;
    FAIL() << *missing;
  }
  struct Case {
    const char* what;
    std::map<int, std::string> lines;
    std::string says;
  };
  const Case cases[] = {
      {"an ISO closing date", {{7, "1996-12-23"}}, NotADate(7, "1996-12-23", "")},
      {"an ISO starting date", {{6, "1996-01-01"}}, NotADate(6, "1996-01-01", "")},
      {"month 13", {{7, "13-23-1996"}}, NotADate(7, "13-23-1996", " (there is no month 13)")},
      {"day 32", {{7, "12-32-1996"}}, NotADate(7, "12-32-1996", " (December has 31 days)")},
      {"February 30", {{6, "02-30-1996"}}, NotADate(6, "02-30-1996", " (February 1996 has 29 days)")},
      {"the first day after the last",
       {{6, "12-01-1996"}, {7, "06-30-1996"}},
       "line 6 of KUDO.CFG holds 12-01-1996, a first day of the contest after its last day, 06-30-1996 on line 7; "
       "nothing was changed"},
  };
  for (const Case& c : cases) {
    for (const bool dryRun : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (dryRun ? ", dry run" : ""));
      TempDir scratch;
      const std::string board = scratch.File("board");
      Board mistaken = DayBoard(c.lines);
      mistaken.kudoDat = std::vector<ScoreSpec>{{1, 40, 2, 0, 700}, {2, 10, 1, 0, 300}};
      WriteBoard(mistaken, board);
      // The log of an earlier run, the lock file and a failed ratio file,
      // as a board has them after its first day.
      WriteHostFile(board + "/KUDO.LOG", "an earlier run's log\r\n");
      WriteHostFile(board + "/DATA/KUDO.LCK", "");
      WriteHostFile(board + "/FAILED.TXT", "1\r\nBob Writer\r\n");
      auto before = SnapshotTree(board);

      std::vector<std::string> argv = tools.KudoAt(kClock);
      if (dryRun) argv.push_back("--dry-run");
      const ProgramResult r = RunProgram(argv, board, PreloadedClockEnvironment());
      EXPECT_EQ(r.status, 1) << r.out << r.err;
      EXPECT_EQ(r.err, "kudo: " + c.says + "\n");
      // The console line is the same, whole, on a line of its own.
      EXPECT_NE(r.out.find("\n" + c.says + "\n"), std::string::npos) << r.out;

      auto after = SnapshotTree(board);
      const std::string log = ReadHostFile(board + "/KUDO.LOG");
      if (dryRun) {
        EXPECT_TRUE(after == before) << "the dry run wrote to the board";
        continue;
      }
      // Only the log has changed (and the lock file's time, which every
      // run's lock sets): the run's lines were added after the earlier
      // ones, the refusal last.
      EXPECT_EQ(log.rfind("an earlier run's log\r\n", 0), 0u) << log;
      const std::vector<std::string> texts = LogTexts(log.substr(22));
      ASSERT_FALSE(texts.empty());
      EXPECT_EQ(texts.back(), c.says);
      after.erase("KUDO.LOG");
      before.erase("KUDO.LOG");
      after["DATA/KUDO.LCK"].mtime = before["DATA/KUDO.LCK"].mtime;
      for (const auto& [name, entry] : after) {
        EXPECT_TRUE(before.count(name) == 1 && before.at(name) == entry) << name << " changed";
      }
      EXPECT_EQ(after.size(), before.size());
    }
  }
}

TEST(SettingsMistakes, ANumberLineIsWarnedOfAndTheRunIsTheSame) {
  ClockedKudo tools;
  if (auto missing = FindClockedKudo(&tools)) {
    if (!tools.HasClock()) GTEST_SKIP() << *missing;
    FAIL() << *missing;
  }
  struct Case {
    const char* what;
    std::map<int, std::string> lines;  // the sysop's
    std::map<int, std::string> taken;  // the lines that give the same run
    std::string warning;               // empty: none
  };
  const Case cases[] = {
      {"a word for a number",
       {{1, "ten"}},
       {{1, "0"}},
       "line 1 of KUDO.CFG holds \"ten\", not a number; 0 is taken"},
      {"a number with text after it",
       {{1, "10 points"}},
       {{1, "10"}},
       "line 1 of KUDO.CFG holds \"10 points\", text after the number; 10 is taken"},
      {"a cap with text after it",
       {{5, "250 max"}},
       {{5, "250"}},
       "line 5 of KUDO.CFG holds \"250 max\", text after the number; 250 is taken"},
      {"an empty minimum", {{4, ""}}, {{4, "0"}}, "line 4 of KUDO.CFG holds no number; 0 is taken"},
      {"dates with other separators", {{6, "01/01/1996"}, {7, "12.31.1996"}}, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir scratch;
    const std::string board = scratch.File("board"), twin = scratch.File("twin");
    WriteBoard(DayBoard(c.lines), board);
    WriteBoard(DayBoard(c.taken), twin);
    const ProgramResult dry = RunProgram([&] {
      std::vector<std::string> argv = tools.KudoAt(kClock);
      argv.push_back("--dry-run");
      return argv;
    }(), board, PreloadedClockEnvironment());
    const ProgramResult r = RunProgram(tools.KudoAt(kClock), board, PreloadedClockEnvironment());
    const ProgramResult expected = RunProgram(tools.KudoAt(kClock), twin, PreloadedClockEnvironment());
    ASSERT_EQ(expected.status, 0) << expected.out << expected.err;
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(dry.status, 0) << dry.out << dry.err;
    const std::string err = c.warning.empty() ? "" : "kudo: warning: " + c.warning + "\n";
    EXPECT_EQ(r.err, err);
    EXPECT_NE(dry.err.find(err), std::string::npos) << dry.err;
    EXPECT_EQ(expected.err, "");

    const auto outputs = Outputs(board);
    const auto twins = Outputs(twin);
    EXPECT_EQ(outputs.at("DATA/KUDO.DAT"), twins.at("DATA/KUDO.DAT"));
    EXPECT_EQ(outputs.at("FAILED.TXT"), twins.at("FAILED.TXT"));
    if (c.warning.empty()) continue;  // the bulletin shows the dates as written
    EXPECT_EQ(outputs.at("BULLETIN.TXT"), twins.at("BULLETIN.TXT"));
    EXPECT_EQ(outputs.at("DATA/KUDO.DAY"), twins.at("DATA/KUDO.DAY"));
    const std::vector<std::string> log = LogTexts(ReadHostFile(board + "/KUDO.LOG"));
    EXPECT_EQ(std::count(log.begin(), log.end(), " - Warning: " + c.warning), 1) << "in the log";
    EXPECT_NE(r.out.find("\nWarning: " + c.warning + "\n"), std::string::npos) << r.out;
    EXPECT_NE(dry.out.find("\nWarning: " + c.warning + "\n"), std::string::npos) << dry.out;
  }
}

}  // namespace
}  // namespace kudo::test
