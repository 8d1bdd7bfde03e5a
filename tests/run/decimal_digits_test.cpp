#include "run/decimal_digits.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace kudo {
namespace {

struct FixedCase {
  double value;
  int significantDigits;
  int decimals;
  const char* text;
};

// Halves are decided on the decimal digits, not on the binary value: plain
// "%.*f" would give 0.062, 1.000, 2.67, 0.12 and 2 for the first five.
TEST(FixedDecimal, RoundsHalfAwayFromZeroOnTheDecimalDigits) {
  const FixedCase cases[] = {
      {0.0625f, 7, 3, "0.063"},
      {1.0005, 15, 3, "1.001"},
      {2.675, 15, 2, "2.68"},
      {0.125, 15, 2, "0.13"},
      {2.5, 15, 0, "3"},
      {3.5, 15, 0, "4"},
      {2.4999, 15, 0, "2"},
      // A single's 7 digits are taken first: 1.0005f is 1.00049996..., whose
      // 7 digits 1.000500 round up.
      {1.0005f, 7, 3, "1.001"},
      {1.0005f, 17, 3, "1.000"},
  };
  for (const FixedCase& c : cases) {
    EXPECT_EQ(FixedDecimal(c.value, c.significantDigits, c.decimals), c.text)
        << c.value << " " << c.significantDigits << " " << c.decimals;
  }
}

TEST(FixedDecimal, Boundaries) {
  const FixedCase cases[] = {
      {0, 15, 3, "0.000"},
      {-0.0, 15, 0, "0"},
      {5, 15, 0, "5"},
      {-1.25, 15, 1, "1.3"},  // no sign: the magnitude only
      {9.9996, 15, 3, "10.000"},
      {999999.5, 7, 0, "1000000"},
      {0.0004, 15, 3, "0.000"},
      {0.0005, 15, 3, "0.001"},   // the first digit itself is dropped
      {0.00005, 15, 3, "0.000"},  // every digit lies below the dropped place
      {0.96, 15, 0, "1"},
      {123456789, 7, 0, "123456800"},
      {123456789, 7, 2, "123456800.00"},
      {1e20, 15, 0, "100000000000000000000"},
      {1e-300, 15, 2, "0.00"},
  };
  for (const FixedCase& c : cases) {
    EXPECT_EQ(FixedDecimal(c.value, c.significantDigits, c.decimals), c.text)
        << c.value << " " << c.significantDigits << " " << c.decimals;
  }
  // The largest double, taken with one digit, is 2 followed by 308 zeros.
  EXPECT_EQ(FixedDecimal(std::numeric_limits<double>::max(), 1, 0), "2" + std::string(308, '0'));
  EXPECT_EQ(FixedDecimal(std::numeric_limits<float>::infinity(), 7, 3), "inf");
  EXPECT_EQ(FixedDecimal(std::numeric_limits<double>::quiet_NaN(), 15, 3), "nan");
}

TEST(GroupThousands, CommaBeforeEveryThirdIntegerDigit) {
  const struct {
    const char* digits;
    const char* grouped;
  } cases[] = {
      {"", ""},
      {"0", "0"},
      {"999", "999"},
      {"1000", "1,000"},
      {"123456", "123,456"},
      {"1234567", "1,234,567"},
      {"1234567.891", "1,234,567.891"},
      {"-1500", "-1,500"},
      {".5000", ".5000"},
  };
  for (const auto& c : cases) EXPECT_EQ(GroupThousands(c.digits), c.grouped) << c.digits;
}

}  // namespace
}  // namespace kudo
