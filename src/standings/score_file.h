#pragma once

#include <cstdint>

namespace kudo {

struct RunState;

// The longest KUDO.DAT a run accepts: the score table fills at most one
// 65,536-byte block (3,275 users of 20 bytes), so no board writes a longer
// one. A longer file is refused (error 63) rather than copied byte by byte.
inline constexpr std::int64_t kMaxScoreFileLength = 65536;

// Loads the totals carried in KUDO.DAT into the score table (site 90).
void LoadScoreTable(RunState& state);
// For a day caught up before the last: recomputes every ALP and keeps the
// KUDO.DAT that day's run would have stored as the totals the next day
// starts from (state.scoreBase), in memory (site 100).
void CarryScoresOver(RunState& state);
// Recomputes every ALP and prepares the new KUDO.DAT (entries 1..n, then
// the old file's bytes past them) and the record of the day (site 100).
// With state.recordChanges it also keeps, for a caller, each user whose
// totals the new file changes against the KUDO.DAT on disk (whatever the
// day's totals started from), named as the user file names them.
void UpdateScoreFile(RunState& state);

}  // namespace kudo
