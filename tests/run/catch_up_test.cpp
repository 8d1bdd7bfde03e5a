// Days the machine was off: a --catch-up run scores every day after the
// recorded one as the runs on the mornings after them would have, and
// leaves the board as those daily runs would.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "faults/board_run.h"
#include "faults/sweep_board.h"
#include "platform/error_numbers.h"
#include "run/dry_run.h"
#include "run/failure_recording_file_system.h"
#include "calendar/day_range.h"
#include "day/day_plan.h"
#include "day/day_record.h"
#include "support/faulty_file_system.h"

namespace kudo {
namespace {

const std::vector<std::string> kOutputs = {"DATA/KUDO.DAT", "BULLETIN.TXT", "FAILED.TXT", "DATA/KUDO.DAY"};

std::map<std::string, std::string> Outputs(const test::BoardRun& run) {
  std::map<std::string, std::string> outputs;
  for (const std::string& name : kOutputs) outputs[name] = run.File(name);
  return outputs;
}

// Posts on every day from 06-09 to 06-13-1996, of other lengths and
// authors each day (one short enough to be docked).
test::Board PostsOnSeveralDays(const char* start, const char* close) {
  test::Board board = test::SweepBoard();
  auto post = [](std::int32_t author, const char* date, std::int32_t length) {
    test::MessageSpec m;
    m.authorNumber = author;
    m.postDate = date;
    m.postLength = length;
    return m;
  };
  board.messages = {{"GENERAL",
                     {post(1, "Jun 09, 1996", 900), post(2, "Jun 10, 1996", 1600), post(1, "Jun 11, 1996", 400),
                      post(3, "Jun 11, 1996", 50), post(2, "Jun 12, 1996", 2400), post(3, "Jun 13, 1996", 800)}},
                    {"CHAT", {post(1, "Jun 10, 1996", 300), post(2, "Jun 12, 1996", 80), post(1, "Jun 13, 1996", 1200)}}};
  (*board.kudoCfg)[5] = start;
  (*board.kudoCfg)[6] = close;
  return board;
}

struct Ran {
  int status;
  std::vector<std::string> errors;
};

Ran RunOn(test::BoardRun& run, const std::string& today, bool catchUp, FileSystem* through = nullptr) {
  run.clock.today = today;
  test::CapturedErrors errors;
  Env env{run.screen, run.clock, through != nullptr ? *through : *run.files, &errors};
  RunOptions options;
  options.catchUp = catchUp;
  return {kudo::Run(env, options), errors.lines};
}

// Two copies of a board, each with `record` laid out first (if any) and
// run on the mornings `before`; then `daily` alone on the mornings
// `missed` and `last`: the reference for what `caught` does on `last`.
struct DailyAndCaught {
  DailyAndCaught(const test::Board& board, const char* record, const std::vector<std::string>& before,
                 const std::vector<std::string>& missed, const std::string& last)
      : daily(board), caught(board) {
    for (test::BoardRun* run : {&daily, &caught}) {
      if (record != nullptr) test::WriteHostFile(run->dir.File("DATA/KUDO.DAY"), DayRecordText(record, 0));
      for (const std::string& morning : before) EXPECT_EQ(RunOn(*run, morning, false).status, 0) << morning;
    }
    for (const std::string& morning : missed) EXPECT_EQ(RunOn(daily, morning, false).status, 0) << morning;
    EXPECT_EQ(RunOn(daily, last, false).status, 0) << last;
  }
  test::BoardRun daily, caught;
};

TEST(CatchUp, ScoresTheMissedDaysAsTheDailyRunsWould) {
  struct Case {
    const char* what;
    const char* start;
    const char* close;
    std::vector<std::string> before;  // mornings both boards were run on
    std::vector<std::string> missed;  // mornings only the daily board was run on
    const char* record;               // a record laid out first, if any
  };
  const Case cases[] = {
      {"one day missed", "06-01-1996", "06-30-1996", {"06-12-1996"}, {"06-13-1996"}, nullptr},
      {"two days missed", "06-01-1996", "06-30-1996", {"06-11-1996"}, {"06-12-1996", "06-13-1996"}, nullptr},
      {"a gap over the first contest day", "06-12-1996", "06-30-1996", {}, {"06-12-1996", "06-13-1996"},
       "06-10-1996"},
      // A record of an earlier contest, more than a year before this one's
      // first day, bounds nothing: the days before that first day count
      // for nothing.
      {"a record of a contest long past", "06-12-1996", "06-30-1996", {}, {"06-12-1996", "06-13-1996"},
       "06-10-1994"},
      {"a gap past the closing day", "06-01-1996", "06-12-1996", {"06-11-1996"}, {"06-12-1996", "06-13-1996"},
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DailyAndCaught boards(PostsOnSeveralDays(c.start, c.close), c.record, c.before, c.missed, "06-14-1996");
    test::BoardRun& daily = boards.daily;
    test::BoardRun& caught = boards.caught;

    // The dry run shows and saves what the catch-up would leave, and
    // changes nothing.
    {
      const auto before = Outputs(caught);
      caught.clock.today = "06-14-1996";
      Env env{caught.screen, caught.clock, *caught.files};
      RunOptions options;
      options.dryRun = true;
      options.catchUp = true;
      test::TempDir saved;
      std::string preview;
      EXPECT_EQ(DryRun(env, options, {caught.dir.path(), saved.File("dir")},
                       {[&](std::string_view t) { preview += t; }, [](std::string_view) {}}),
                0);
      EXPECT_TRUE(Outputs(caught) == before);
      EXPECT_EQ(test::ReadHostFile(saved.File("dir/DATA/KUDO.DAT")), daily.File("DATA/KUDO.DAT"));
      EXPECT_EQ(test::ReadHostFile(saved.File("dir/DATA/KUDO.DAY")), daily.File("DATA/KUDO.DAY"));
    }
    const Ran catchUp = RunOn(caught, "06-14-1996", true);
    EXPECT_EQ(catchUp.status, 0) << caught.Screen();
    EXPECT_EQ(catchUp.errors, std::vector<std::string>{});
    for (const std::string& name : kOutputs) EXPECT_EQ(caught.File(name), daily.File(name)) << name;
    EXPECT_NE(caught.File("KUDO.LOG").find("Catching up "), std::string::npos);

    // Run again that day, it finds the day scored (or the contest ended).
    EXPECT_EQ(RunOn(caught, "06-14-1996", true).status, 0);
    for (const std::string& name : kOutputs) EXPECT_EQ(caught.File(name), daily.File(name)) << name;
  }
}

// A plain run (an event scheduler's, or a sysop's by hand) after a gap
// catches up as --catch-up does, and says so on standard error too.
TEST(CatchUp, APlainRunAfterAGapCatchesUpAndSaysSo) {
  const test::Board board = PostsOnSeveralDays("06-01-1996", "06-30-1996");
  test::BoardRun daily(board), run(board);
  for (const char* morning : {"06-11-1996", "06-12-1996", "06-13-1996", "06-14-1996"}) {
    ASSERT_EQ(RunOn(daily, morning, false).status, 0) << morning;
  }
  ASSERT_EQ(RunOn(run, "06-11-1996", false).status, 0);
  const Ran gap = RunOn(run, "06-14-1996", false);
  EXPECT_EQ(gap.status, 0) << run.Screen();
  for (const std::string& name : kOutputs) EXPECT_EQ(run.File(name), daily.File(name)) << name;
  EXPECT_NE(run.File("KUDO.LOG").find("Catching up 06-11-1996 to 06-13-1996 (3 days)"), std::string::npos);
  EXPECT_EQ(gap.errors, std::vector<std::string>{"kudo: no run scored the days after 06-10-1996, the day last "
                                                 "scored: catching up 06-11-1996 to 06-13-1996 (3 days)"});

  // Without a record, --catch-up says so and scores yesterday alone.
  test::BoardRun fresh(board);
  EXPECT_EQ(RunOn(fresh, "06-14-1996", true).status, 0);
  EXPECT_NE(fresh.File("KUDO.LOG").find("--catch-up scores yesterday alone"), std::string::npos);
  EXPECT_EQ(fresh.File("DATA/KUDO.DAY").substr(0, 10), "06-13-1996");
}

const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// "Jun 09, 1996" for "06-09-1996".
std::string LongDateOf(const std::string& day) {
  return std::string(kMonths[std::stoi(day.substr(0, 2)) - 1]) + " " + day.substr(3, 2) + ", " + day.substr(6, 4);
}

// Posts on every day after `after` through `through`, of other authors
// and lengths each day, in two databases (some short enough to be docked).
test::Board PostsEveryDay(const std::string& after, const std::string& through, const std::string& start,
                          const std::string& close) {
  test::Board board = test::SweepBoard();
  std::vector<test::MessageSpec> general, chat;
  int j = 0;
  ForEachDayAfter(after, through, [&](const std::string& day) {
    test::MessageSpec m;
    m.postDate = LongDateOf(day);
    m.authorNumber = j % 3 + 1;
    m.postLength = 300 + 170 * (j % 5);
    general.push_back(m);
    m.authorNumber = (j + 1) % 3 + 1;
    m.postLength = j % 4 == 0 ? 50 : 900;
    chat.push_back(m);
    ++j;
    return true;
  });
  board.messages = {{"GENERAL", general}, {"CHAT", chat}};
  (*board.kudoCfg)[5] = start;
  (*board.kudoCfg)[6] = close;
  return board;
}

std::string NextMorning(const std::string& morning) {
  std::string next;
  ForEachDayAfter(morning, "12-31-9999", [&](const std::string& day) {
    next = day;
    return false;
  });
  return next;
}

const std::vector<std::string> kDayFiles = {"DATA/KUDO.DAT", "BULLETIN.TXT", "FAILED.TXT", "DATA/KUDO.DAY",
                                            "DATA/KUDO.PRV"};

// The catch-up at the ends of months and years and across a contest's
// first and closing days, by a plain run and by --catch-up, against a copy
// of the board run every morning.
TEST(CatchUp, GapsOverMonthAndYearEndsAndTheContestsEdgesAreScoredAsDailyRunsWould) {
  struct Case {
    const char* what;
    const char* start;
    const char* close;
    const char* record;  // a record laid out first, if any
    std::vector<std::string> before;  // mornings both boards were run on
    std::vector<std::string> missed;  // mornings only the daily board was run on
    const char* last;                 // the morning both were run on
    bool catchUp;
  };
  const Case cases[] = {
      {"over the 31st", "05-01-1996", "06-30-1996", nullptr, {"05-30-1996"}, {"05-31-1996", "06-01-1996"},
       "06-02-1996", false},
      {"the day last scored is the 31st", "05-01-1996", "06-30-1996", nullptr, {"06-01-1996"}, {"06-02-1996"},
       "06-03-1996", false},
      {"yesterday is the 31st", "05-01-1996", "06-30-1996", nullptr, {"05-29-1996"}, {"05-30-1996", "05-31-1996"},
       "06-01-1996", true},
      {"over a year's end", "12-01-1996", "01-31-1997", nullptr, {"12-30-1996"}, {"12-31-1996", "01-01-1997"},
       "01-02-1997", false},
      // Scored through 12-21, the machine off on the mornings of 12-23
      // and 12-24: the plain run of 12-25 scores 12-22 to 12-24.
      {"two mornings off before a plain run", "12-01-1996", "01-31-1997", nullptr, {"12-22-1996"},
       {"12-23-1996", "12-24-1996"}, "12-25-1996", false},
      {"yesterday is the year's last day", "12-01-1996", "01-31-1997", nullptr, {"12-28-1996"},
       {"12-29-1996", "12-30-1996", "12-31-1996"}, "01-01-1997", false},
      {"over a leap day", "02-01-1996", "03-31-1996", nullptr, {"02-28-1996"}, {"02-29-1996", "03-01-1996"},
       "03-02-1996", true},
      {"over the contest's first day", "06-02-1996", "06-30-1996", "05-20-1996", {}, {"06-03-1996"},
       "06-04-1996", false},
      {"the contest's first day is the last missed", "06-02-1996", "06-30-1996", "05-31-1996", {},
       {"06-03-1996", "06-04-1996"}, "06-05-1996", false},
      {"up to the closing day", "06-01-1996", "06-12-1996", nullptr, {"06-10-1996"}, {"06-11-1996", "06-12-1996"},
       "06-13-1996", false},
      {"past the closing day", "06-01-1996", "06-12-1996", nullptr, {"06-10-1996"},
       {"06-11-1996", "06-12-1996", "06-13-1996", "06-14-1996"}, "06-15-1996", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DailyAndCaught boards(PostsEveryDay("05-01-1996", "01-31-1997", c.start, c.close), c.record, c.before,
                          c.missed, c.last);
    test::BoardRun& daily = boards.daily;
    test::BoardRun& caught = boards.caught;

    const Ran ran = RunOn(caught, c.last, c.catchUp);
    EXPECT_EQ(ran.status, 0) << caught.Screen();
    for (const std::string& name : kDayFiles) EXPECT_EQ(caught.File(name), daily.File(name)) << name;
    EXPECT_NE(caught.File("KUDO.LOG").find("Catching up "), std::string::npos);
    EXPECT_EQ(ran.errors.size(), c.catchUp ? 0u : 1u);
    // The next morning's run goes on from there as on the daily board.
    const std::string next = NextMorning(c.last);
    ASSERT_EQ(RunOn(daily, next, false).status, 0);
    EXPECT_EQ(RunOn(caught, next, false).status, 0);
    for (const std::string& name : kDayFiles) EXPECT_EQ(caught.File(name), daily.File(name)) << name << ", " << next;
  }
}

// Contest A ran to its final standings, the sysop set contest B, and the
// morning that would have scored B's first day (the one that clears the
// totals) did not happen: the next plain run scores that day as its own
// run would have, from no totals.
TEST(CatchUp, AMissedFirstDayOfTheNextContestClearsTheOldTotals) {
  const test::Board board = PostsEveryDay("05-20-1996", "06-30-1996", "05-01-1996", "05-31-1996");
  test::BoardRun daily(board), caught(board);
  std::vector<std::string> contestB = *board.kudoCfg;
  contestB[5] = "06-05-1996";
  contestB[6] = "06-30-1996";
  for (test::BoardRun* run : {&daily, &caught}) {
    for (const char* morning : {"05-30-1996", "05-31-1996", "06-01-1996", "06-02-1996"}) {
      ASSERT_EQ(RunOn(*run, morning, false).status, 0) << morning;
    }
    test::WriteHostFile(run->dir.File("KUDO.CFG"), test::EncodeTextLines(contestB));
  }
  for (const char* morning : {"06-05-1996", "06-06-1996", "06-07-1996"}) {
    ASSERT_EQ(RunOn(daily, morning, false).status, 0) << morning;
  }
  const Ran ran = RunOn(caught, "06-07-1996", false);
  EXPECT_EQ(ran.status, 0) << caught.Screen();
  for (const std::string& name : kDayFiles) EXPECT_EQ(caught.File(name), daily.File(name)) << name;
  EXPECT_NE(caught.File("KUDO.LOG").find("First Day Of Contest"), std::string::npos);
  // Then --catch-up finds the day scored, as on the daily board.
  EXPECT_EQ(RunOn(caught, "06-07-1996", true).status, 0);
  for (const std::string& name : kDayFiles) EXPECT_EQ(caught.File(name), daily.File(name)) << name;
}

// A gap longer than one run scores: each run scores the oldest days it
// may, records the last of them and says how many are left, so that the
// scheduled job never fails for it and the next run goes on.
TEST(CatchUp, AGapLongerThanOneRunScoresIsScoredOverSeveralRuns) {
  test::Board board = PostsEveryDay("01-01-1996", "01-10-1996", "01-01-1996", "12-31-1998");
  // Posts on a few days of the gap's second part too.
  board.messages[0].second.push_back(test::Post(2, 1200, "Jan 05, 1997"));
  board.messages[0].second.push_back(test::Post(3, 640, "Feb 20, 1997"));
  test::BoardRun daily(board), caught(board);
  ASSERT_EQ(RunOn(daily, "01-02-1996", false).status, 0);
  ASSERT_EQ(RunOn(caught, "01-02-1996", false).status, 0);
  const auto runDailyThrough = [&](const std::string& last) {
    std::string morning = daily.clock.today;
    ForEachDayAfter(morning, last, [&](const std::string& day) {
      EXPECT_EQ(RunOn(daily, day, false).status, 0) << day;
      return true;
    });
  };
  // 01-02-1996 to 02-28-1997 were never scored: 424 days.
  const Ran first = RunOn(caught, "03-01-1997", true);
  EXPECT_EQ(first.status, 0) << caught.Screen();
  const std::string left =
      "58 days are left after 01-01-1997, the last of the 366 this run scores - run KUDO again to score them";
  EXPECT_EQ(first.errors, std::vector<std::string>{"kudo: " + left});
  EXPECT_NE(caught.File("KUDO.LOG").find(left), std::string::npos);
  runDailyThrough("01-02-1997");
  // (The bulletin is dated the morning it was written on.)
  for (const std::string& name : kDayFiles) {
    if (name != "BULLETIN.TXT") {
      EXPECT_EQ(caught.File(name), daily.File(name)) << name;
    }
  }

  const Ran second = RunOn(caught, "03-01-1997", false);
  EXPECT_EQ(second.status, 0) << caught.Screen();
  EXPECT_EQ(second.errors.size(), 1u);
  runDailyThrough("03-01-1997");
  for (const std::string& name : kDayFiles) EXPECT_EQ(caught.File(name), daily.File(name)) << name;
  EXPECT_EQ(kMaxDaysPerRun, 366u);
}

// A run cut short after the record named its day but before KUDO.DAT held
// it (a power cut, a write in place that tore) is completed by the next
// run, on whatever morning that comes: the day counts once.
TEST(CatchUp, ARunCutShortBeforeKudoDatIsCompletedOnAnyLaterMorning) {
  struct Case {
    const char* what;
    const char* close;
    const char* cutMorning;  // the run whose KUDO.DAT never arrived whole
    const char* nextMorning;
    bool catchUp;
    bool torn;  // KUDO.DAT half-written in place, else still the old one
  };
  const Case cases[] = {
      {"the next morning", "06-30-1996", "06-13-1996", "06-14-1996", false, false},
      {"the next morning, KUDO.DAT torn", "06-30-1996", "06-13-1996", "06-14-1996", false, true},
      {"a morning missed, caught up", "06-30-1996", "06-12-1996", "06-14-1996", true, false},
      {"the closing day's run, then a morning past it", "06-12-1996", "06-13-1996", "06-14-1996", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const test::Board board = PostsOnSeveralDays("06-01-1996", c.close);
    test::BoardRun daily(board), cut(board);
    for (const char* morning : {"06-11-1996", "06-12-1996", "06-13-1996", "06-14-1996"}) {
      ASSERT_EQ(RunOn(daily, morning, false).status, 0) << morning;
    }
    for (const char* morning : {"06-11-1996", "06-12-1996", "06-13-1996"}) {
      const std::string before = cut.File("DATA/KUDO.DAT");
      ASSERT_EQ(RunOn(cut, morning, false).status, 0) << morning;
      if (std::string(morning) == c.cutMorning) {
        const std::string after = cut.File("DATA/KUDO.DAT");
        test::WriteHostFile(cut.dir.File("DATA/KUDO.DAT"), c.torn ? after.substr(0, after.size() / 2) : before);
        break;
      }
    }
    const Ran next = RunOn(cut, c.nextMorning, c.catchUp);
    EXPECT_EQ(next.status, 0) << cut.Screen();
    EXPECT_EQ(next.errors, std::vector<std::string>{});
    for (const std::string& name : kOutputs) EXPECT_EQ(cut.File(name), daily.File(name)) << name;
    EXPECT_EQ(cut.File("DATA/KUDO.PRV"), daily.File("DATA/KUDO.PRV"));
  }
}

TEST(CatchUp, AFailureOnTheWayLeavesTheBoardAsItWas) {
  const test::Board board = PostsOnSeveralDays("06-01-1996", "06-30-1996");
  for (const auto& [op, name] : std::vector<std::pair<test::FileOp, std::string>>{
           {test::FileOp::kRead, "MSGS\\CHAT.DAT"}, {test::FileOp::kRename, "DATA\\KUDO.TMP"}}) {
    SCOPED_TRACE(name);
    test::BoardRun run(board);
    ASSERT_EQ(RunOn(run, "06-11-1996", false).status, 0);
    const auto before = Outputs(run);
    test::FaultyFileSystem faulty(*run.files);
    faulty.FailAtName(op, name, kDeviceIoError);
    EXPECT_EQ(RunOn(run, "06-14-1996", true, &faulty).status, 1) << run.Screen();
    ASSERT_TRUE(faulty.Fired());
    if (op == test::FileOp::kRead) {
      EXPECT_TRUE(Outputs(run) == before);
    }
    EXPECT_EQ(run.File("DATA/KUDO.DAT"), before.at("DATA/KUDO.DAT"));
    // Once mended, the catch-up completes.
    test::BoardRun daily(board);
    for (const char* morning : {"06-11-1996", "06-12-1996", "06-13-1996", "06-14-1996"}) {
      ASSERT_EQ(RunOn(daily, morning, false).status, 0);
    }
    EXPECT_EQ(RunOn(run, "06-14-1996", true).status, 0) << run.Screen();
    for (const std::string& file : kOutputs) EXPECT_EQ(run.File(file), daily.File(file)) << file;
  }
}

}  // namespace
}  // namespace kudo
