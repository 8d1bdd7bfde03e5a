#include "kernel/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace kudo {
namespace {

struct PictureCase {
  const char* picture;
  double value;
  const char* text;
};

// The program's own pictures. Every value here is exact as a single too,
// and the whole ones as 32-bit integers, so each form must agree.
TEST(FormatPicture, ProgramPicturesAgreeForEveryNumberType) {
  const PictureCase cases[] = {
      {"##0.000", 1.5, "1.500"},
      {"##0.000", 0.25, "0.250"},
      {"##0.000", 123.4567, "123.457"},
      {"##0.000", 1234.5, "1234.500"},
      {"##0.000", 0.0125, "0.013"},
      {"###0.00", 2.5, "2.50"},
      {"###0.00", 0.125, "0.13"},
      {"######0", 149.5, "150"},
      {"######0", 2.5, "3"},
      {"######0", 150, "150"},
      {"#############0", 5, "5"},
      {"#############0", 10, "10"},
      {"#############0", 0, "0"},
      {"#,###,###,##0", 1234567, "1,234,567"},
      {"#,###,###,##0", 1500, "1,500"},
      {"#,###,###,##0", 999, "999"},
      {"#,###,###,##0", 0, "0"},
  };
  for (const PictureCase& c : cases) {
    EXPECT_EQ(FormatPicture(c.value, c.picture), c.text) << c.picture << " double " << c.value;
    EXPECT_EQ(FormatPicture(static_cast<float>(c.value), c.picture), c.text)
        << c.picture << " float " << c.value;
    if (c.value == std::floor(c.value)) {
      EXPECT_EQ(FormatPicture(static_cast<std::int32_t>(c.value), c.picture), c.text)
          << c.picture << " int " << c.value;
    }
  }
}

// The scan's award line shows a post's length in lines with "##0.000".
// Lengths are whole numbers of 80ths, exact in four decimals, so the text
// follows from integer arithmetic: the fourth decimal, 0 or 5, rounds the
// third away from zero (6505 bytes are 81.3125 lines, shown 81.313).
TEST(FormatPicture, PostLengthInLinesForEveryLength) {
  auto expected = [](std::int32_t length) {
    const std::int64_t tenThousandths = std::abs(static_cast<std::int64_t>(length)) * 125;
    const std::int64_t thousandths = tenThousandths / 10 + (tenThousandths % 10 >= 5 ? 1 : 0);
    std::string decimals = std::to_string(thousandths % 1000);
    decimals.insert(0, 3 - decimals.size(), '0');
    return std::string(length < 0 ? "-" : "").append(std::to_string(thousandths / 1000)) + "." + decimals;
  };
  EXPECT_EQ(expected(6505), "81.313");
  EXPECT_EQ(expected(5), "0.063");
  std::vector<std::int32_t> lengths = {std::numeric_limits<std::int32_t>::max(),
                                       std::numeric_limits<std::int32_t>::min()};
  for (std::int32_t length = -200000; length <= 200000; ++length) lengths.push_back(length);
  for (const std::int32_t length : lengths) {
    ASSERT_EQ(FormatPicture(static_cast<double>(length) / 80.0, "##0.000"), expected(length)) << length;
  }
}

TEST(FormatPicture, DigitsSignsAndGrouping) {
  const PictureCase cases[] = {
      // All integer digits are written, never a blank, never an overflow mark.
      {"##0.000", 123456.5, "123456.500"},
      {"#,###,###,##0", 98765432101.0, "98,765,432,101"},
      {"#", 0.3, "0"},
      {"0000", 5, "0005"},
      {"#0.0", 0.04, "0.0"},
      {"#.##", 0.5, ".50"},
      {"#,##0.00", 1234567.891, "1,234,567.89"},
      {"##0.", 7.5, "8."},
      {"##0.000", 9.9996, "10.000"},
      // A negative value gets "-" in front, after rounding on its magnitude.
      {"##0.000", -1.5, "-1.500"},
      {"#,###,###,##0", -1500, "-1,500"},
      {"###0.00", -0.125, "-0.13"},
  };
  for (const PictureCase& c : cases) {
    EXPECT_EQ(FormatPicture(c.value, c.picture), c.text) << c.picture << " " << c.value;
  }
}

TEST(FormatPicture, PrecisionFollowsTheNumberType) {
  // A single carries 7 significant digits, a 32-bit integer all of its own.
  EXPECT_EQ(FormatPicture(16777217, "#,###,###,##0"), "16,777,217");
  EXPECT_EQ(FormatPicture(16777217.0f, "#,###,###,##0"), "16,777,220");
  EXPECT_EQ(FormatPicture(std::numeric_limits<std::int32_t>::min(), "#,###,###,##0"),
            "-2,147,483,648");
  // 0.0625 is exact in binary; its half goes away from zero.
  EXPECT_EQ(FormatPicture(1.0f / 16.0f, "##0.000"), "0.063");
  // 0.1f is 0.100000001490116...: its 7 digits say 0.1000000.
  EXPECT_EQ(FormatPicture(0.1f, "##0.0000000000"), "0.1000000000");
  EXPECT_EQ(FormatPicture(0.1, "##0.0000000000000000"), "0.1000000000000000");
}

struct TextCase {
  double value;
  const char* text;
};

TEST(NumberText, Integers) {
  EXPECT_EQ(NumberText(std::int32_t{0}), " 0");
  EXPECT_EQ(NumberText(std::int32_t{10}), " 10");
  EXPECT_EQ(NumberText(std::int32_t{-3}), "-3");
  EXPECT_EQ(NumberText(std::numeric_limits<std::int32_t>::max()), " 2147483647");
  EXPECT_EQ(NumberText(std::numeric_limits<std::int32_t>::min()), "-2147483648");
}

TEST(NumberText, Singles) {
  const TextCase cases[] = {
      {0, " 0"},
      {-0.0, " 0"},
      {2, " 2"},
      {2.5, " 2.5"},
      {1.5, " 1.5"},
      {0.5, " .5"},
      {-0.5, "-.5"},
      {0.1, " .1"},
      {4.166667, " 4.166667"},
      {333.3333, " 333.3333"},
      {1.0 / 3.0, " .3333333"},
      {-2.0 / 3.0, "-.6666667"},
      {9999999, " 9999999"},
      {0.001, " .001"},
      {0.0000001, " .0000001"},
      // Beyond 7 digits in plain form: the exponent form.
      {10000000, " 1E+07"},
      {12345678, " 1.234568E+07"},
      {-0.00000015, "-1.5E-07"},
      {3e38, " 3E+38"},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(NumberText(static_cast<float>(c.value)), c.text) << c.value;
  }
}

TEST(NumberText, Doubles) {
  const TextCase cases[] = {
      {0, " 0"},
      {150, " 150"},
      {0.1, " .1"},
      {2.675, " 2.675"},
      {-1.0 / 3.0, "-.333333333333333"},
      {123456789012345.0, " 123456789012345"},
      {0.000000000000001, " .000000000000001"},
      {1e15, " 1E+15"},
      {-1e-20, "-1E-20"},
      {1.25e300, " 1.25E+300"},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(NumberText(c.value), c.text) << c.value;
  }
  EXPECT_EQ(NumberText(std::numeric_limits<double>::infinity()), " inf");
  EXPECT_EQ(NumberText(-std::numeric_limits<float>::infinity()), "-inf");
}

}  // namespace
}  // namespace kudo
