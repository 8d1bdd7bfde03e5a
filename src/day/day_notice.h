#pragma once

#include <string>

namespace kudo {

struct RunState;

// A line the day's record says to the sysop: shown on the console in
// `colour` and written to the run log.
void ShowAndLog(RunState& state, int colour, const std::string& text);

// The line on standard error, after "kudo: ", where an unattended run's
// sysop looks (nothing where the run has no standard error).
void TellSysop(RunState& state, const std::string& text);

}  // namespace kudo
