#pragma once

#include <string>
#include <vector>

#include "kernel/run_options.h"
#include "kernel/run_records.h"
#include "platform/env.h"

namespace kudo {

// What a run hands back beside its exit status, for a caller that shows
// what the run did (the dry run's preview), so that it need not read again
// what the run knew.
struct RunResult {
  // The bulletin and the failed ratio info file as lines 8 and 9 of
  // KUDO.CFG name them: as the run read them, or, where it stopped before
  // it read them, from those lines then; both empty where they cannot be
  // read.
  std::string bulletinFile;
  std::string failedRatioInfoFile;
  // The score file the run keeps the totals in, by the name the run uses
  // (the data folder's KUDO.DAT); empty where the run stopped before it
  // knew the data folder.
  std::string scoreFile;
  // Each user whose totals the KUDO.DAT the run put in place changes
  // against the one on disk, for the users the user file holds, by user
  // number; empty where the run put no new KUDO.DAT in place.
  std::vector<TotalsChange> totalsChanged;
};

// One whole run of the contest over the board in the current directory.
// Returns the exit status: 0 after a completed run or a run stopped by the
// contest phase, 1 after an error report. A `result` given is filled
// however the run ends.
int Run(Env& env, const RunOptions& options = {}, RunResult* result = nullptr);

}  // namespace kudo
