#pragma once

namespace kudo {

// How a run was asked to go, from the command line.
struct RunOptions {
  // Every change goes to an in-memory layer; nothing on disk is written,
  // no lock is taken and the day is not recorded as scored.
  bool dryRun = false;
  // Scores the day even when it was already scored.
  bool rescore = false;
};

}  // namespace kudo
