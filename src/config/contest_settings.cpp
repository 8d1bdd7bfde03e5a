// Placeholder until this stage is built.
#include "config/contest_settings.h"
#include "run/run_state.h"

namespace kudo {
void LoadContestSettings(RunState& state) { state.env.console.SetStatusWindow(); }
}  // namespace kudo
