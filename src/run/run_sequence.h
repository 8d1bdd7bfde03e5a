#pragma once

#include <string>

#include "kernel/run_options.h"
#include "platform/env.h"

namespace kudo {

// What a run hands back beside its exit status, for a caller that shows
// what the run did (the dry run's preview), so that it need not read again
// what the run knew.
struct RunResult {
  // The bulletin and the failed ratio info file as lines 8 and 9 of
  // KUDO.CFG name them; false (both empty) where the run stopped before it
  // read those lines.
  bool outputNamesRead = false;
  std::string bulletinFile;
  std::string failedRatioInfoFile;
  // The score file the run keeps the totals in, by the name the run uses
  // (the data folder's KUDO.DAT); empty where the run stopped before it
  // knew the data folder.
  std::string scoreFile;
};

// One whole run of the contest over the board in the current directory.
// Returns the exit status: 0 after a completed run or a run stopped by the
// contest phase, 1 after an error report. A `result` given is filled
// however the run ends.
int Run(Env& env, const RunOptions& options = {}, RunResult* result = nullptr);

}  // namespace kudo
