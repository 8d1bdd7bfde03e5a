#include "kernel/real_arithmetic.h"

#include <cfloat>
#include <cmath>

#include "platform/error_numbers.h"

// On an error the result is left as it was.

namespace kudo {
namespace {

// Nearest whole number, exact halves to the even neighbour, independent of
// the floating-point rounding mode. v - trunc(v) is exact for every double,
// and so is the choice made from it (std::round is not used: MinGW's adds
// one half first, which takes 0.49999999999999994 to 1).
double RoundHalfEven(double value) {
  const double whole = std::trunc(value);
  const double fraction = std::fabs(value - whole);
  if (fraction < 0.5) return whole;
  if (fraction > 0.5 || std::fmod(whole, 2.0) != 0.0) return whole + std::copysign(1.0, value);
  return whole;
}

// NaN fails every comparison and so is out of range too.
bool InRange(double whole, double low, double high) { return whole >= low && whole <= high; }

}  // namespace

int RoundToInt32(double value, std::int32_t* result) {
  const double whole = RoundHalfEven(value);
  if (!InRange(whole, -2147483648.0, 2147483647.0)) return kOverflow;
  *result = static_cast<std::int32_t>(whole);
  return kNoError;
}

int RoundToInt16(double value, std::int16_t* result) {
  const double whole = RoundHalfEven(value);
  if (!InRange(whole, -32768.0, 32767.0)) return kOverflow;
  *result = static_cast<std::int16_t>(whole);
  return kNoError;
}

int FloorToInt32(double value, std::int32_t* result) {
  const double whole = std::floor(value);
  if (!InRange(whole, -2147483648.0, 2147483647.0)) return kOverflow;
  *result = static_cast<std::int32_t>(whole);
  return kNoError;
}

int RoundToSingle(double value, float* result) {
  if (std::isfinite(value)) {
    // Round to nearest takes everything below the midpoint between FLT_MAX
    // and 2^128 to FLT_MAX; the midpoint itself and beyond become infinite.
    const double limit = std::ldexp(1.0, 128) - std::ldexp(1.0, 103);
    const double magnitude = std::fabs(value);
    if (magnitude >= limit) return kOverflow;
    if (magnitude > FLT_MAX) {
      *result = value > 0 ? FLT_MAX : -FLT_MAX;
      return kNoError;
    }
  }
  *result = static_cast<float>(value);
  return kNoError;
}

int AddInt32(std::int32_t a, std::int32_t b, std::int32_t* result) {
  const std::int64_t sum = static_cast<std::int64_t>(a) + b;
  if (sum < INT32_MIN || sum > INT32_MAX) return kOverflow;
  *result = static_cast<std::int32_t>(sum);
  return kNoError;
}

}  // namespace kudo
