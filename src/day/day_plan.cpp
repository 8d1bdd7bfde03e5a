/*
 * Works out which contest days a run must score when it is more than yesterday alone, stores them
 * oldest first in the plan, and announces them. An ordinary run, with just yesterday or nothing to
 * score, returns early and leaves the plan untouched.
 */
#include "day/day_plan.h"

#include <string>
#include <utility>
#include <vector>

#include "calendar/date_strings.h"
#include "calendar/day_range.h"
#include "day/day_notice.h"
#include "kernel/run_state.h"

namespace kudo {

namespace {

// "06-19-1996 (1 day)" or "06-19-1996 to 06-20-1996 (2 days)".
std::string DaysText(const std::vector<std::string>& days) {
  // Needs at least one day, since front() and back() are taken unchecked.
  if (days.size() == 1) return days.front() + " (1 day)";
  return days.front() + " to " + days.back() + " (" + std::to_string(days.size()) + " days)";
}

}  // namespace

void PlanDaysToScore(RunState& state, const std::string& recorded, bool again) {
  const ContestSettings& s = state.settings;
  const double start = DateKeyValue(DateKey(s.contestStartingDate));
  const double close = DateKeyValue(DateKey(s.contestClosingDate));
  // Starting from the eve of the contest makes its first day the first one visited, however old
  // the record is.
  const std::string from =
      DateKeyValue(DateKey(recorded)) < start ? YesterdayOf(s.contestStartingDate) : recorded;
  // The day scored again takes one of the run's places.
  const std::size_t room = kMaxDaysPerRun - (again ? 1 : 0);
  std::vector<std::string> days;
  std::size_t left = 0;
  ForEachDayAfter(from, s.yesterdaysDate, [&](const std::string& day) {
    const double key = DateKeyValue(DateKey(day));
    if (key > close) return false;  // every later day lies past it too
    if (key < start) return true;
    if (days.size() < room) {
      days.push_back(day);
    } else {
      // Days beyond the room are only counted: with room for 3 and 5 due, 3 are kept and 2 left.
      ++left;
    }
    return true;
  });
  // A single day also counts as missed when it is not yesterday, as when the contest closed
  // earlier.
  const bool missed = days.size() + left > 1 || (!days.empty() && days.back() != s.yesterdaysDate);
  if (!missed && !again) return;

  DayPlan& plan = state.plan;
  plan.days = std::move(days);
  if (again) plan.days.insert(plan.days.begin(), recorded);
  // Stays false while days are left over, even if yesterday lies past the closing date.
  plan.pastClose = left == 0 && DateKeyValue(DateKey(s.yesterdaysDate)) > close;
  if (again) {
    const std::string source =
        state.day.totalsFrom == TotalsFrom::kKeptTotals ? "KUDO.PRV" : "KUDO.DAT";
    ShowAndLog(state, 15, "KUDO.DAT lacks " + recorded + ", the day last scored: scoring it again (" + source + ")");
  }
  if (missed || state.options.catchUp) ShowAndLog(state, 15, "Catching up " + DaysText(plan.days));
  // A run not asked to catch up says so where an unattended run's sysop
  // looks: the days it scores are more than the one it was started for.
  if (missed && !state.options.catchUp) {
    TellSysop(state, "no run scored the days after " + recorded + ", the day last scored: catching up " +
                    DaysText(plan.days));
  }
  if (left > 0) {
    const std::string text = std::to_string(left) + (left == 1 ? " day is" : " days are") + " left after " +
                             plan.days.back() + ", the last of the " + std::to_string(plan.days.size()) +
                             " this run scores - run KUDO again to score them";
    ShowAndLog(state, 12, text);
    TellSysop(state, text);
  }
}

}  // namespace kudo
