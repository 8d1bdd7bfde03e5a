#pragma once

namespace kudo {

struct RunState;

// Places yesterday against the contest dates: stops the run (RunStop 0)
// before or after the contest, deletes the old KUDO.DAT on the first day,
// sets finalStandings on the last day.
void DecideContestPhase(RunState& state);

}  // namespace kudo
