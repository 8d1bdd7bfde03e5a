#pragma once

namespace kudo {

struct RunState;

// Opens the bulletin's replacement for writing (channel 2), with a
// temporary name in the bulletin's folder. An existing
// bulletin that cannot be opened for writing is an error here, before
// anything else of the stage is written.
void OpenStandingsBulletin(RunState& state);

// Writes the colour-coded standings bulletin from the ranked table, whole,
// into memory; it is put in place with the day's other outputs.
void WriteStandingsBulletin(RunState& state);

}  // namespace kudo
