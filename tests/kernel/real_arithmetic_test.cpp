/*
 * Checks the narrowing of doubles to integers and singles, and 32-bit addition, right where a
 * result stops fitting. The functions tested share one convention: an error number is returned and
 * the answer goes through a pointer, whose target stays untouched on overflow. The tests therefore
 * preload that target with a marker value and expect to find it again after a refused call.
 */
#include "kernel/real_arithmetic.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/error_numbers.h"

namespace kudo {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// In rows that expect kOverflow, `result` is only a filler: the loops compare against the
// preloaded 77 instead. It is 64 bits wide, so one table type serves both integer widths.
struct RoundCase {
  double value;
  int error;
  std::int64_t result;
};

// 0.49999999999999994 is the largest double below one half; adding 0.5 and flooring would turn it
// into 1, because that sum itself rounds up to 1.0.
TEST(RoundToInt32, HalvesToEvenAndRangeEdges) {
  const RoundCase cases[] = {
      {2.5, kNoError, 2},
      {3.5, kNoError, 4},
      {-2.5, kNoError, -2},
      {-3.5, kNoError, -4},
      {0.5, kNoError, 0},
      {-0.5, kNoError, 0},
      {1.5, kNoError, 2},
      {2.4999999, kNoError, 2},
      {2.5000001, kNoError, 3},
      {0.49999999999999994, kNoError, 0},
      {2147483647.0, kNoError, 2147483647},
      {2147483647.4, kNoError, 2147483647},
      {2147483647.5, kOverflow, 0},  // the even neighbour is 2^31
      {2147483646.5, kNoError, 2147483646},
      {-2147483648.0, kNoError, -2147483648LL},
      {-2147483648.5, kNoError, -2147483648LL},
      {-2147483648.6, kOverflow, 0},
      {-2147483649.5, kOverflow, 0},
      {1e300, kOverflow, 0},
      {kInf, kOverflow, 0},
      {-kInf, kOverflow, 0},
      {kNaN, kOverflow, 0},
  };
  for (const RoundCase& c : cases) {
    // No row expects 77, so a call that wrongly stores something, or stores nothing on success,
    // shows up.
    std::int32_t result = 77;
    EXPECT_EQ(RoundToInt32(c.value, &result), c.error) << c.value;
    EXPECT_EQ(result, c.error == kNoError ? c.result : 77) << c.value;
  }
}

// The limits are asymmetric because ties go to even: 32767.5 would become 32768 and overflows,
// while -32768.5 goes back to -32768 and fits.
TEST(RoundToInt16, HalvesToEvenAndRangeEdges) {
  const RoundCase cases[] = {
      {1.5, kNoError, 2},       {-1.5, kNoError, -2},      {32767.4, kNoError, 32767},
      {32767.5, kOverflow, 0},  {32766.5, kNoError, 32766}, {-32768.5, kNoError, -32768},
      {-32768.6, kOverflow, 0}, {-32769.0, kOverflow, 0},   {kNaN, kOverflow, 0},
  };
  for (const RoundCase& c : cases) {
    std::int16_t result = 77;
    EXPECT_EQ(RoundToInt16(c.value, &result), c.error) << c.value;
    EXPECT_EQ(result, c.error == kNoError ? c.result : 77) << c.value;
  }
}

// The range test applies to the floored value, so 2147483647.9 fits, yet -2147483648.5, which
// RoundToInt32 accepts, floors to -2147483649 and overflows.
TEST(FloorToInt32, TowardMinusInfinity) {
  const RoundCase cases[] = {
      {2.7, kNoError, 2},
      {-2.1, kNoError, -3},
      {-0.5, kNoError, -1},
      {2147483647.9, kNoError, 2147483647},
      {2147483648.0, kOverflow, 0},
      {-2147483647.5, kNoError, -2147483648LL},
      {-2147483648.5, kOverflow, 0},
      {kNaN, kOverflow, 0},
  };
  for (const RoundCase& c : cases) {
    std::int32_t result = 77;
    EXPECT_EQ(FloorToInt32(c.value, &result), c.error) << c.value;
    EXPECT_EQ(result, c.error == kNoError ? c.result : 77) << c.value;
  }
}

TEST(RoundToSingle, FiniteValuesBeyondTheFloatRangeOverflow) {
  float result = 0;
  EXPECT_EQ(RoundToSingle(0.1, &result), kNoError);
  EXPECT_EQ(result, 0.1f);
  EXPECT_EQ(RoundToSingle(FLT_MAX, &result), kNoError);
  EXPECT_EQ(result, FLT_MAX);
  // Just above FLT_MAX but below the midpoint to 2^128 rounds down to it.
  EXPECT_EQ(RoundToSingle(std::nextafter(static_cast<double>(FLT_MAX), kInf), &result), kNoError);
  EXPECT_EQ(result, FLT_MAX);
  EXPECT_EQ(RoundToSingle(-std::nextafter(static_cast<double>(FLT_MAX), kInf), &result), kNoError);
  EXPECT_EQ(result, -FLT_MAX);

  // FLT_MAX is 2^128 - 2^104, so this lies exactly halfway to 2^128; the tie goes to the even
  // side, 2^128, which no single holds.
  const double midpoint = std::ldexp(1.0, 128) - std::ldexp(1.0, 103);
  result = 5;
  EXPECT_EQ(RoundToSingle(midpoint, &result), kOverflow);
  EXPECT_EQ(RoundToSingle(-1e39, &result), kOverflow);
  EXPECT_EQ(RoundToSingle(1e300, &result), kOverflow);
  // Still 5 after three refused calls in a row.
  EXPECT_EQ(result, 5);

  // Infinities and NaN are not finite and pass through; tiny values go to 0.
  EXPECT_EQ(RoundToSingle(kInf, &result), kNoError);
  EXPECT_TRUE(std::isinf(result));
  EXPECT_EQ(RoundToSingle(kNaN, &result), kNoError);
  EXPECT_TRUE(std::isnan(result));
  EXPECT_EQ(RoundToSingle(1e-300, &result), kNoError);
  EXPECT_EQ(result, 0.0f);
}

TEST(AddInt32, OverflowAtBothEnds) {
  const std::int32_t max = std::numeric_limits<std::int32_t>::max();
  const std::int32_t min = std::numeric_limits<std::int32_t>::min();
  std::int32_t result = 77;
  EXPECT_EQ(AddInt32(max, 0, &result), kNoError);
  EXPECT_EQ(result, max);
  // Operands of opposite sign cannot overflow, even at both extremes.
  EXPECT_EQ(AddInt32(min, max, &result), kNoError);
  EXPECT_EQ(result, -1);
  result = 77;
  EXPECT_EQ(AddInt32(max, 1, &result), kOverflow);
  EXPECT_EQ(AddInt32(min, -1, &result), kOverflow);
  // Wrapped to 32 bits this sum would be 0, an ordinary-looking value.
  EXPECT_EQ(AddInt32(min, min, &result), kOverflow);
  EXPECT_EQ(result, 77);
}

}  // namespace
}  // namespace kudo
