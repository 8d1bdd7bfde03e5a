#pragma once

#include <string>

namespace kudo {

// How a run was asked to go, from the command line.
struct RunOptions {
  // Every change goes to an in-memory layer; nothing on disk is written
  // and no lock is taken.
  bool dryRun = false;
  // Scores the day again when it was already scored, in place of its first
  // scoring.
  bool rescore = false;
  // Scores every day after the recorded one up to yesterday, each as the
  // run on the morning after it would have.
  bool catchUp = false;
  // Set when a run started as root took the rights of an account: whose,
  // as the run's lines name it ("as bbs, the board's owner").
  std::string rightsTaken = {};
};

}  // namespace kudo
