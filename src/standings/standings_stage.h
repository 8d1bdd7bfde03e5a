#pragma once

namespace kudo {

struct RunState;

// The standings stage: opens its files, updates the score file, ranks the
// table, writes the failed ratio info file and the bulletin, then puts
// all of them and the record of the day in place as one unit.
void RunStandingsStage(RunState& state);

}  // namespace kudo
