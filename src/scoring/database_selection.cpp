// Placeholder until this stage is built.
#include "scoring/database_selection.h"
#include "run/run_state.h"

namespace kudo {
std::int16_t SelectDatabase(RunState&, std::int32_t) { return 0; }
}  // namespace kudo
