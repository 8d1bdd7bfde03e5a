#pragma once

#include "platform/env.h"
#include "run/run_options.h"

namespace kudo {

// One whole run of the contest over the board in the current directory.
// Returns the exit status: 0 after a completed run or a run stopped by the
// contest phase, 1 after an error report.
int Run(Env& env, const RunOptions& options = {});

}  // namespace kudo
