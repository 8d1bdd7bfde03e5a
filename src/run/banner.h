#pragma once

namespace kudo {

struct RunState;

// Clears the screen and shows the six banner lines in their colours.
void ShowBanner(RunState& state);

}  // namespace kudo
