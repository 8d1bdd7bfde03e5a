#pragma once

#include <string>

#include "kernel/run_records.h"
#include "platform/files/file_system.h"

namespace kudo {

struct RunState;

// The paths of the bulletin and the failed ratio info file, lines 8 and 9
// of an open KUDO.CFG, as LoadContestSettings takes them. Returns 0 or the
// error number of the read (62 for a file of fewer lines).
FileStatus ReadOutputFileNames(File& kudoCfg, std::string* bulletin, std::string* failedRatio);

// Reads KUDO.CFG, echoes every setting to the run log, computes yesterday's
// date, sets the status window and opens the failed ratio info file.
void LoadContestSettings(RunState& state);

}  // namespace kudo
