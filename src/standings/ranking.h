#pragma once

#include <cstdint>

namespace kudo {

struct RunState;

// Selection sort of entries 1..n into ascending points, advancing the
// spinner once per outer step.
void RankScoreTable(RunState& state, std::int32_t n);

}  // namespace kudo
