#pragma once

namespace kudo {

struct RunState;

// Writes "0" and the users docked in this run, with their reasons, into the
// file's new content (put in place with the day's other outputs).
void WriteFailedRatioInfo(RunState& state);

// Puts an empty failed ratio info file in place, for a run that the
// contest dates stop (error site 90, where the file was opened).
void EmptyFailedRatioInfo(RunState& state);

}  // namespace kudo
