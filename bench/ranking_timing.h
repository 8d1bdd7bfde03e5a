#pragma once

#include <cstdint>

namespace kudo::bench {

struct RankingTiming {
  double bestSeconds = 0;   // the fastest of the repetitions
  bool sorted = false;      // every repetition left points in ascending order
};

// Times RankScoreTable in this process on a score table of `users` entries
// with varied points (ties and negative scores included), over fakes of the
// console, clock and file system. The best of `repetitions`.
RankingTiming TimeRanking(std::int32_t users, int repetitions);

}  // namespace kudo::bench
