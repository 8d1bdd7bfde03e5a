#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/files/file_system.h"

namespace kudo {

struct RunState;

// The longest KUDO.DAT a run accepts: the score table fills at most one
// 65,536-byte block (3,275 users of 20 bytes), so no board writes a longer
// one. A longer file is refused (error 63) rather than copied byte by byte.
inline constexpr std::int64_t kMaxScoreFileLength = 65536;

// The file's bytes from `offset` up to its length (a file cut short
// meanwhile ends where the reads do); a file holding more than a score
// file may is raised as error 63. Failures are raised at the current site.
std::string ReadTotals(RunState& state, File& file, const std::string& name, std::int64_t offset);

// Reads the totals the day starts from into state.day.startingTotals, as
// state.day.totalsFrom says: `scores` (the open KUDO.DAT), the totals kept
// in KUDO.PRV past its first line, none, or (a day caught up) those the
// day before left, already there.
void ReadStartingTotals(RunState& state, File& scores);

// The KUDO.DAT a day leaves, the one builder of it whether the file is
// written in place, through its scratch file or carried in memory to the
// next day caught up: entries 1..n of the score table, each with its ALP
// recomputed from its totals, then the starting totals' bytes past them,
// unchanged. `progress` (if any) is called before each entry i of n.
// An ALP beyond the single range is raised at the current site.
std::string BuildScoreFile(RunState& state, std::int32_t n,
                           const std::function<void(std::int32_t i, std::int32_t n)>& progress = {});

}  // namespace kudo
