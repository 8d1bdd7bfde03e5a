#include "standings/ranking.h"

#include <utility>

#include "kernel/errors.h"
#include "kernel/run_state.h"
#include "kernel/spinner.h"

namespace kudo {

// The order among equal points is part of the standings: the strict "less"
// keeps the first of equal minima, and whole-entry exchanges can carry an
// entry past others with the same points. Another sort would rank ties
// differently.
void RankScoreTable(RunState& state, std::int32_t n) {
  SiteScope scope(state, 50);
  std::vector<ScoreEntry>& table = state.scoreTable;
  if (n > 0 && static_cast<std::size_t>(n) >= table.size()) {
    Raise(state, kSubscriptOutOfRange,
          "the score table holds " + GroupedNumber(static_cast<std::int64_t>(table.size())) +
              " entries for " + GroupedNumber(n) + " users");
  }

  for (std::int32_t i = 1; i <= n; ++i) {
    AdvanceSpinner(state);
    std::int32_t m = i;
    for (std::int32_t j = i + 1; j <= n; ++j) {
      if (table[j].points < table[m].points) m = j;
    }
    if (m != i) std::swap(table[i], table[m]);
  }
}

}  // namespace kudo
