// Placeholder until this stage is built.
#include "config/host_configuration.h"
#include "run/run_state.h"

namespace kudo {
void LoadHostConfiguration(RunState&) {}
}  // namespace kudo
