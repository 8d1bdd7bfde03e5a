// Placeholder until this stage is built.
#include "scoring/post_scan.h"
#include "run/run_state.h"

namespace kudo {
void ScanDatabase(RunState&, std::int32_t) {}
void SetPenaltyFlag(RunState&, std::string_view) {}
}  // namespace kudo
