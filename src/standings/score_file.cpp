// Placeholder until this stage is built.
#include "standings/score_file.h"
#include "run/run_state.h"

namespace kudo {
void LoadScoreTable(RunState&) {}
void UpdateScoreFile(RunState&) {}
}  // namespace kudo
