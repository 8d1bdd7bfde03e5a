#pragma once

#include <cstddef>
#include <string>

namespace kudo {

struct RunState;

// The most days one run scores. A longer gap is scored over as many runs,
// each going on from the day the one before it recorded, so that no run
// fails for the length of the gap.
inline constexpr std::size_t kMaxDaysPerRun = 366;

// Plans the days a run scores after `recorded`, the day last scored: the
// days of the contest after it that no run scored (the machine was off on
// their mornings) and yesterday, oldest first, each to be scored as its
// own morning's run would have, into state.plan. The days before the
// contest's first day count for nothing (a record of an earlier contest is
// counted from the day before this one starts), nor do days after its
// closing day. With `again` the recorded day's totals never reached
// KUDO.DAT (its run was cut short after the record): that day is planned
// first. With no day missed and no day again the plan stays empty: the
// run scores yesterday alone. Shows and logs the days caught up (and,
// unless the run was asked to catch up, writes them to standard error),
// and what is left for a later run where the gap is longer than
// kMaxDaysPerRun.
void PlanDaysToScore(RunState& state, const std::string& recorded, bool again);

}  // namespace kudo
