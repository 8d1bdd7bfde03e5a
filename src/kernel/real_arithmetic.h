#pragma once

#include <cstdint>

namespace kudo {

// Conversions between reals and integers. Each returns the program's error
// number: 0, or 6 (overflow) when the result leaves the target's range.

// Rounds to the nearest integer, exact halves to the even neighbour.
int RoundToInt32(double value, std::int32_t* result);
int RoundToInt16(double value, std::int16_t* result);
// Takes the whole part, rounding toward minus infinity.
int FloorToInt32(double value, std::int32_t* result);
// Rounds to single precision; a finite value beyond the float range is 6.
int RoundToSingle(double value, float* result);
// Adds in 32 bits; a sum outside the range is 6.
int AddInt32(std::int32_t a, std::int32_t b, std::int32_t* result);

}  // namespace kudo
