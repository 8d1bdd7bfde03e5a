#pragma once

namespace kudo {

struct RunState;

// Draws the next step of the progress spinner at column 12 of the current
// row: characters cycle through four shapes and colours through six.
void AdvanceSpinner(RunState& state);

}  // namespace kudo
