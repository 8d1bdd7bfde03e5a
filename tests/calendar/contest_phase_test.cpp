/*
 * Checks how DecideContestPhase sorts a run into contest not started, first day, running, final
 * day or ended, by setting yesterday's date against the contest's two dates. Decide prepares the
 * state, makes that one call and gathers what it left on the screen, in the log and in the day's
 * state, and a table of cases compares this with the expected lines. Other tests look at the
 * colours, at a first day with no old score file, and at a whole Run that ends in this phase. A
 * stop shows as a RunStop with exit status 0, going on as a plain return.
 */
#include "calendar/contest_phase.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/errors.h"
#include "kernel/run_log.h"
#include "kernel/run_state.h"
#include "platform/error_numbers.h"
#include "run/run_sequence.h"
#include "support/board_fixture.h"
#include "support/test_env.h"

namespace kudo {
namespace {

enum class Outcome { kStops, kContinues };

struct Decided {
  Outcome outcome;
  std::vector<std::string> screen;  // rows 7 on, up to the first empty one
  std::vector<std::string> log;
  bool scoreFileKept;
};

// Decides the phase for the given dates with an old KUDO.DAT in DATA\.
Decided Decide(test::TestEnv& t, const std::string& start, const std::string& close,
               const std::string& yesterday) {
  test::WriteHostFile(t.dir.File("DATA/KUDO.DAT"), std::string(20, '\0'));
  t.state.host.dataPath = "DATA\\";
  t.state.settings.contestStartingDate = start;
  t.state.settings.contestClosingDate = close;
  t.state.settings.yesterdaysDate = yesterday;
  // The "1" goes to the log ahead of the phase's lines, yet LogTexts does not return it: the
  // expected logs hold the phase lines alone.
  WriteLog(t.state, "1");
  t.screen.SetStatusWindow();

  // The outcome starts as kContinues, so only a caught RunStop can turn it into kStops.
  Decided d{Outcome::kContinues, {}, {}, false};
  try {
    DecideContestPhase(t.state);
  } catch (const RunStop& stop) {
    EXPECT_EQ(stop.exitStatus, 0);
    d.outcome = Outcome::kStops;
  }
  // Reading ends at the first empty row, so a running contest, which prints nothing, gives an
  // empty list.
  for (int row = 7; row <= 25 && !t.screen.RowTrimmed(row).empty(); ++row) {
    d.screen.push_back(t.screen.RowTrimmed(row));
  }
  d.log = test::LogTexts(t);
  // The old totals are dropped by starting from none; the file itself is
  // replaced only with the day's other outputs.
  d.scoreFileKept = t.state.day.totalsFrom != TotalsFrom::kZero;
  EXPECT_TRUE(test::HostFileExists(t.dir.File("DATA/KUDO.DAT")));
  return d;
}

const std::vector<std::string> kFinalDay = {
    "Last Day of Contest - Generating Final Standings Bulletin"};
// The log says "Final Day" where the screen says "Last Day", so this phase needs an expected log
// of its own.
const std::vector<std::string> kFinalDayLog = {
    "Final Day of Contest - Generating Final Standings Bulletin"};
const std::vector<std::string> kFirstDay = {"First Day Of Contest - Deleting old KUDO.DAT file"};

// Each label takes 19 characters up to and including "= ", so the dates start in column 20; the
// colour test counts on that.
std::vector<std::string> NotStarted(const std::string& start, const std::string& yesterday) {
  return {"Contest Not Started", "Starting Date    = " + start, "Yesterday's Date = " + yesterday};
}

std::vector<std::string> Ended(const std::string& close, const std::string& yesterday) {
  return {"Contest Ended", "Ending Date      = " + close, "Yesterday's Date = " + yesterday};
}

TEST(ContestPhase, EveryPhase) {
  struct Case {
    std::string what, start, close, yesterday;
    Outcome outcome;
    std::vector<std::string> lines;  // on the console and, but for the final day, in the log
    bool finalStandings;
    bool scoreFileKept;
  };
  const std::string s = "01-10-1996", e = "01-20-1996";
  // Some cases fit two phases and so fix which one wins. With start 02-01-1996, close 01-01-1996
  // and yesterday 01-15-1996 the day is both before the start and past the close, and "not
  // started" is expected. When start and close are the same day, the final day wins over the
  // first, and the old totals are kept.
  const std::vector<Case> cases = {
      {"run on the starting date", s, e, "01-09-1996", Outcome::kStops,
       NotStarted(s, "01-09-1996"), false, true},
      {"first day", s, e, s, Outcome::kContinues, kFirstDay, false, false},
      {"running", s, e, "01-11-1996", Outcome::kContinues, {}, false, true},
      {"run on the closing date", s, e, "01-19-1996", Outcome::kContinues, {}, false, true},
      {"final day", s, e, e, Outcome::kContinues, kFinalDay, true, true},
      {"ended", s, e, "01-21-1996", Outcome::kStops, Ended(e, "01-21-1996"), false, true},
      {"start equal to close", s, s, s, Outcome::kContinues, kFinalDay, true, true},
      {"first day across a year end", "12-31-1995", e, "12-31-1995", Outcome::kContinues,
       kFirstDay, false, false},
      {"empty closing date", s, "", "01-11-1996", Outcome::kStops, Ended("", "01-11-1996"), false,
       true},
      {"empty closing date before the start", s, "", "01-09-1996", Outcome::kStops,
       NotStarted(s, "01-09-1996"), false, true},
      {"two-digit closing year", s, "06-30-96", "01-11-1996", Outcome::kStops,
       Ended("06-30-96", "01-11-1996"), false, true},
      {"start after close, early", "02-01-1996", "01-01-1996", "01-15-1996", Outcome::kStops,
       NotStarted("02-01-1996", "01-15-1996"), false, true},
      {"start after close, late", "02-01-1996", "01-01-1996", "02-15-1996", Outcome::kStops,
       Ended("01-01-1996", "02-15-1996"), false, true},
  };
  for (const Case& c : cases) {
    test::TestEnv t;
    const Decided d = Decide(t, c.start, c.close, c.yesterday);
    EXPECT_EQ(d.outcome, c.outcome) << c.what;
    std::vector<std::string> rows = c.lines;  // screen rows are compared trimmed
    // With an empty closing date the expected line ends in "= "; the screen row comes back without
    // that last blank, while the log below is compared with it.
    for (std::string& row : rows) row.erase(row.find_last_not_of(' ') + 1);
    EXPECT_EQ(d.screen, rows) << c.what;
    EXPECT_EQ(d.log, c.finalStandings ? kFinalDayLog : c.lines) << c.what;
    EXPECT_EQ(t.state.day.finalStandings, c.finalStandings ? -1 : 0) << c.what;
    EXPECT_EQ(d.scoreFileKept, c.scoreFileKept) << c.what;
    // Colour and site are checked only after a normal return, when later stages would go on with
    // them.
    if (c.outcome == Outcome::kContinues) {
      EXPECT_EQ(t.screen.Colour(), 11) << c.what;
      EXPECT_EQ(t.state.site, 0) << c.what;
    }
  }
}

TEST(ContestPhase, ColoursOfTheStopLines) {
  test::TestEnv t;
  Decide(t, "01-10-1996", "01-20-1996", "01-21-1996");
  EXPECT_EQ(t.screen.ColourAt(7, 1), 11);
  // Row 7 holds the message and rows 8 and 9 the two dates: label in columns 1 to 19, the ten
  // characters of the date in columns 20 to 29.
  for (int row : {8, 9}) {
    EXPECT_EQ(t.screen.ColourAt(row, 1), 15) << row;
    EXPECT_EQ(t.screen.ColourAt(row, 19), 15) << row;
    EXPECT_EQ(t.screen.ColourAt(row, 20), 12) << row;
    EXPECT_EQ(t.screen.ColourAt(row, 29), 12) << row;
  }
}

TEST(ContestPhase, OtherOutcomesAreInColour11) {
  // The first day, then the final day. Column 40 lies inside both messages, so the colour is
  // checked well into the text too.
  for (const char* yesterday : {"01-10-1996", "01-20-1996"}) {
    test::TestEnv t;
    Decide(t, "01-10-1996", "01-20-1996", yesterday);
    EXPECT_EQ(t.screen.ColourAt(7, 1), 11) << yesterday;
    EXPECT_EQ(t.screen.ColourAt(7, 40), 11) << yesterday;
  }
}

TEST(ContestPhase, FirstDayWithoutAnOldScoreFileGoesOn) {
  test::TestEnv t;
  // DATA holds some other file but no KUDO.DAT, so there is nothing to drop; the phase must
  // neither throw nor change its log line.
  test::WriteHostFile(t.dir.File("DATA/OTHER"), "");
  t.state.host.dataPath = "DATA\\";
  t.state.settings.contestStartingDate = "01-10-1996";
  t.state.settings.contestClosingDate = "01-20-1996";
  t.state.settings.yesterdaysDate = "01-10-1996";
  WriteLog(t.state, "1");
  EXPECT_NO_THROW(DecideContestPhase(t.state));
  EXPECT_EQ(test::LogTexts(t), kFirstDay);
}

TEST(ContestPhase, ARunBeforeTheContestStopsAfterThePhaseLines) {
  test::TestEnv t;
  test::Board board;  // contest 01-01-1996 to 12-31-1996
  test::WriteBoard(board, t.dir.path());
  // Yesterday is then 12-31-1995, one day before the contest's first day.
  t.clock.today = "01-01-1996";
  EXPECT_EQ(kudo::Run(t.env), 0);
  const std::vector<std::string> log = test::LogTexts(t);
  ASSERT_GE(log.size(), 3u);
  // Only the last three log lines are compared, because a whole run logs its settings before them;
  // nothing may follow the phase's lines.
  EXPECT_EQ(std::vector<std::string>(log.end() - 3, log.end()),
            NotStarted("01-01-1996", "12-31-1995"));
  EXPECT_EQ(test::ReadHostFile(t.dir.File("FAILED.TXT")), "");
}

}  // namespace
}  // namespace kudo
