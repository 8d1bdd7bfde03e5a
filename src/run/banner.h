#pragma once

#include <string>
#include <string_view>

#include "run/version.h"

namespace kudo {

struct RunState;

// Clears the screen and shows the six banner lines in their colours.
void ShowBanner(RunState& state);

// The banner's three credit lines, shared with the run log header.
extern const char* const kCreditLines[3];

}  // namespace kudo
