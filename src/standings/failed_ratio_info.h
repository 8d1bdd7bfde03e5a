#pragma once

namespace kudo {

struct RunState;

// Writes "0" and the users docked in this run, with their reasons.
void WriteFailedRatioInfo(RunState& state);

}  // namespace kudo
