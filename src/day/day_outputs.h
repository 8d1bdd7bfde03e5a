#pragma once

#include <string>
#include <string_view>

namespace kudo {

struct RunState;

// The failed ratio info file is written under its name with this added,
// and put in place with the day's other outputs.
inline constexpr std::string_view kFailedRatioInfoSuffix = "$";

// An existing file that one of the day's outputs replaces must be one the
// run could open for writing: a rename would otherwise replace a file the
// sysop has made read-only, or fail on a folder of that name only in the
// last step. Opening it for reading first leaves a missing file uncreated.
// Failures are raised at the current error site.
void CheckReplaceable(RunState& state, const std::string& name);

// Puts the day's outputs in place as one unit: the bulletin, the failed
// ratio info file, KUDO.PRV, KUDO.DAY and KUDO.DAT, each already open as a
// replacement with its whole new content ready in memory. Every output
// that goes through a scratch file is first written and synced there;
// only then is any of them put in place, and a file written in place is
// written only then. Failures are raised at the current error site.
void PutDayOutputsInPlace(RunState& state);

}  // namespace kudo
