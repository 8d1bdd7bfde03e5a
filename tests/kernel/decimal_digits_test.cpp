#include "kernel/decimal_digits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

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

bool SameDigits(const SignificantDigits& a, const SignificantDigits& b) {
  return a.count == b.count && a.exponent == b.exponent &&
         std::string_view(a.digits, static_cast<std::size_t>(a.count)) ==
             std::string_view(b.digits, static_cast<std::size_t>(b.count));
}

std::string Shown(const SignificantDigits& d) {
  return std::string(d.digits, static_cast<std::size_t>(d.count)) + "e" + std::to_string(d.exponent);
}

// Where the shortcut answers, it must give the C library's digits.
void ExpectShortcutAgrees(double value, int significantDigits) {
  SignificantDigits shortcut;
  if (!TakeShortDecimalDigits(value, significantDigits, &shortcut)) return;
  const SignificantDigits printed = PrintedSignificantDigits(value, significantDigits);
  EXPECT_TRUE(SameDigits(shortcut, printed))
      << value << " with " << significantDigits << ": " << Shown(shortcut) << " against " << Shown(printed);
}

// A post's length in lines is formatted for every post the scan scores, so
// it must take the shortcut, and give the same digits, for every length.
TEST(SignificantDigits, ShortcutCoversEveryPostLengthInLines) {
  std::vector<std::int32_t> lengths;
  for (std::int32_t length = -200000; length <= 200000; ++length) lengths.push_back(length);
  for (std::int32_t k = 0; k < 2000; ++k) {
    lengths.push_back(std::numeric_limits<std::int32_t>::max() - k);
    lengths.push_back(std::numeric_limits<std::int32_t>::min() + k);
  }
  std::uint64_t seed = 7;
  for (int k = 0; k < 200000; ++k) {
    seed = seed * 6364136223846793005u + 1442695040888963407u;
    lengths.push_back(static_cast<std::int32_t>(static_cast<std::uint32_t>(seed >> 32)));
  }
  for (const std::int32_t length : lengths) {
    const double lines = static_cast<double>(length) / 80.0;
    SignificantDigits shortcut;
    ASSERT_TRUE(TakeShortDecimalDigits(lines, 15, &shortcut)) << length;
    const SignificantDigits printed = PrintedSignificantDigits(lines, 15);
    ASSERT_TRUE(SameDigits(shortcut, printed))
        << length << ": " << Shown(shortcut) << " against " << Shown(printed);
  }
}

// Other values near the shortcut's limits, singles and digit counts below 15
// included: it may decline them, but never answer otherwise than the C
// library.
TEST(SignificantDigits, ShortcutNeverDisagreesWithTheCLibrary) {
  std::uint64_t seed = 11;
  auto next = [&seed] {
    seed = seed * 6364136223846793005u + 1442695040888963407u;
    return seed >> 11;  // 53 bits
  };
  std::vector<double> values = {0.0, -0.0, 1e-4, 5e-5, 1.5e-4, 99999999999.9999, 1e11, 1e11 - 1,
                                123456789012.5, 0.1, 1.0 / 3, 2.675, 1.0005,
                                std::numeric_limits<double>::denorm_min(),
                                std::numeric_limits<double>::max(),
                                std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN()};
  for (int k = 0; k < 100000; ++k) {
    const std::uint64_t r = next();
    values.push_back(static_cast<double>(r % 1000000000000000u) / 1e4);  // up to 15 digits
    values.push_back(static_cast<double>(r % 100000000u) / 1e5);         // a fifth decimal
    values.push_back(-static_cast<double>(r % 10000000u) / 1e3);
    values.push_back(static_cast<float>(r % 10000000u) / 1e2f);          // a single's value
    values.push_back(static_cast<float>(r % 100000u) / 8.0f);
  }
  for (const double value : values) {
    for (int digits : {1, 6, 7, 14, 15, 16, 17}) ExpectShortcutAgrees(value, digits);
  }
  SignificantDigits unused;
  EXPECT_FALSE(TakeShortDecimalDigits(std::numeric_limits<double>::quiet_NaN(), 15, &unused));
  EXPECT_FALSE(TakeShortDecimalDigits(std::numeric_limits<double>::infinity(), 15, &unused));
  EXPECT_FALSE(TakeShortDecimalDigits(0.1f, 7, &unused));  // 0.100000001490116...
  EXPECT_FALSE(TakeShortDecimalDigits(1.5, 16, &unused));
}

}  // namespace
}  // namespace kudo
