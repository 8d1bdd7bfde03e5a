// Placeholder until this stage is built.
#include "calendar/contest_phase.h"
#include "run/run_state.h"

namespace kudo {
void DecideContestPhase(RunState&) {}
}  // namespace kudo
