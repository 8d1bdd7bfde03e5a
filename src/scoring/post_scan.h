#pragma once

#include <cstdint>
#include <string_view>

namespace kudo {

struct RunState;

// Scores yesterday's posts of this system in database n's message file.
void ScanDatabase(RunState& state, std::int32_t n);

// Sets the current header author's TOOSHORT (kind 1) or LOWALP (kind 2)
// penalty flag; any other text changes nothing.
void SetPenaltyFlag(RunState& state, std::string_view kind);

}  // namespace kudo
