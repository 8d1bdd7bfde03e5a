#pragma once

#include <string>

namespace kudo {

struct RunState;

// Loads the totals the day starts from (day/kept_totals.h) into the score
// table (site 90).
void LoadScoreTable(RunState& state);
// For a day caught up before the last: the KUDO.DAT that day's run would
// have stored, every ALP recomputed, which the next day starts from, in
// memory (site 100).
std::string CarryScoresOver(RunState& state);
// Recomputes every ALP and prepares the new KUDO.DAT (entries 1..n, then
// the starting totals' bytes past them) and the record of the day (site
// 100). With state.recordChanges it also keeps, for a caller, each user
// whose totals the new file changes against the KUDO.DAT on disk
// (whatever the day's totals started from), named as the user file names
// them.
void UpdateScoreFile(RunState& state);

}  // namespace kudo
