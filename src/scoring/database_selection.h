#pragma once

#include <cstdint>

namespace kudo {

struct RunState;

// Judges database n eligible (-1) when a group of type "M" has its letter,
// announcing it under every such group; 0 otherwise.
std::int16_t SelectDatabase(RunState& state, std::int32_t n);

}  // namespace kudo
