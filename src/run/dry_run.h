#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "kernel/run_options.h"
#include "platform/env.h"

namespace kudo {

// How a dry run is set up from the command line.
struct DryRunSetup {
  std::string homeDirectory;  // the board's home directory (a host path)
  std::string saveFolder;     // DIR of --dry-run=DIR; empty: nothing is saved
};

// Where a dry run's own texts go, in UTF-8 lines: the preview after the
// run, and the complaints about DIR.
struct DryRunOutput {
  std::function<void(std::string_view)> preview;
  std::function<void(std::string_view)> error;
};

// Runs the day exactly as Run does over env.files, but with every change
// held in an overlay (platform/overlay_file_system.h), so that nothing on
// the host is written, created, emptied, removed or renamed; what the host
// would refuse, env.files says (FileSystem::MayWrite). After the run
// the preview shows the bulletin as a caller reads it (colour codes left
// out), the failed ratio info file, every user whose totals would change,
// the files that would be deleted, and that nothing was written.
//
// With a save folder, every file the run would have written (the record of
// the scored day aside, which a dry run never keeps) is saved there: below
// DIR at its path relative to the home directory, or at its absolute path
// for a file outside it. DIR is created if missing, and refused when it is
// inside the home directory or is a folder the run used.
//
// Returns the exit status: the run's own; 2 when DIR is refused (before the
// run when it is inside the home directory); 1 when a file cannot be saved.
int DryRun(Env& env, const RunOptions& options, const DryRunSetup& setup, const DryRunOutput& output);

}  // namespace kudo
