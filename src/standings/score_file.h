#pragma once

namespace kudo {

struct RunState;

// Loads the totals carried in KUDO.DAT into the score table (site 90).
void LoadScoreTable(RunState& state);
// Recomputes every ALP and writes entries 1..n back to KUDO.DAT (site 100).
void UpdateScoreFile(RunState& state);

}  // namespace kudo
