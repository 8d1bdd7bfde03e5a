// Placeholder until this stage is built.
#include "standings/standings_stage.h"
#include "run/run_state.h"

namespace kudo {
void RunStandingsStage(RunState&) {}
}  // namespace kudo
