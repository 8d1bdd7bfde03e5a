#pragma once

namespace kudo {

struct RunState;

// Opens the bulletin for writing (channel 2) under a temporary name in the
// bulletin's folder, recorded in state.bulletinTempName.
void OpenStandingsBulletin(RunState& state);

// Writes the colour-coded standings bulletin from the ranked table, then
// renames it into place.
void WriteStandingsBulletin(RunState& state);

}  // namespace kudo
