#include "calendar/contest_phase.h"

#include <string>

#include "calendar/date_strings.h"
#include "kernel/errors.h"
#include "kernel/run_log.h"
#include "kernel/run_state.h"

namespace kudo {

namespace {

constexpr int kPhaseSite = 0;

// Shows and logs why the run stops, then stops it (exit status 0).
[[noreturn]] void StopRun(RunState& state, const std::string& reason, const std::string& dateLabel,
                          const std::string& date) {
  Console& console = state.env.console;
  const std::string& yesterday = state.settings.yesterdaysDate;
  console.PrintText(reason);
  console.EndLine();
  console.SetColour(15);
  console.PrintText(dateLabel);
  console.SetColour(12);
  console.PrintText(date);
  console.EndLine();
  console.SetColour(15);
  console.PrintText("Yesterday's Date = ");
  console.SetColour(12);
  console.PrintText(yesterday);
  console.EndLine();

  WriteLog(state, reason);
  WriteLog(state, dateLabel + date);
  WriteLog(state, "Yesterday's Date = " + yesterday);
  throw RunStop{0};
}

}  // namespace

void DecideContestPhase(RunState& state) {
  SiteScope scope(state, kPhaseSite);
  const ContestSettings& s = state.settings;
  const double yesterday = DateKeyValue(DateKey(s.yesterdaysDate));
  const double start = DateKeyValue(DateKey(s.contestStartingDate));
  const double close = DateKeyValue(DateKey(s.contestClosingDate));

  Console& console = state.env.console;
  console.SetColour(11);

  if (yesterday < start) {
    StopRun(state, "Contest Not Started", "Starting Date    = ", s.contestStartingDate);
  }
  if (yesterday > close) {
    StopRun(state, "Contest Ended", "Ending Date      = ", s.contestClosingDate);
  }
  // The final-day test comes first, so a one-day contest is a final day.
  if (yesterday == close) {
    console.PrintText("Last Day of Contest - Generating Final Standings Bulletin");
    console.EndLine();
    state.day.finalStandings = -1;
    WriteLog(state, "Final Day of Contest - Generating Final Standings Bulletin");
    return;
  }
  if (yesterday == start) {
    const std::string text = "First Day Of Contest - Deleting old KUDO.DAT file";
    console.PrintText(text);
    console.EndLine();
    WriteLog(state, text);
    // The old totals are dropped by starting from none: the new KUDO.DAT
    // replaces the old one with the day's other outputs, so a run that
    // fails keeps it, and a KUDO.DAT that is a link stays one.
    state.day.totalsFrom = TotalsFrom::kZero;
  }
}

}  // namespace kudo
