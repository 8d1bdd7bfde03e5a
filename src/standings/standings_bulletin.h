#pragma once

namespace kudo {

struct RunState;

// Opens the bulletin for writing (channel 2) under a temporary name in the
// bulletin's folder, recorded in state.bulletinTempName. An existing
// bulletin that cannot be opened for writing is an error here, before
// anything else of the stage is written.
void OpenStandingsBulletin(RunState& state);

// Writes the colour-coded standings bulletin from the ranked table, then
// renames it into place.
void WriteStandingsBulletin(RunState& state);

}  // namespace kudo
