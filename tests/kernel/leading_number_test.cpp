#include "kernel/leading_number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

namespace kudo {
namespace {

TEST(LeadingNumber, ReadsTheNumberAtTheStartOfATextOnly) {
  using namespace std::string_literals;
  const struct {
    std::string text;
    double value;
  } cases[] = {
      {"  12abc", 12},
      {"-3.5", -3.5},
      {"+7", 7},
      {"1e3", 1000},
      {"1E+2x", 100},
      {"2.5e-1", 0.25},
      {"-.5e-1", -0.05},
      {".5", 0.5},
      {"5.", 5},
      {"\t42", 42},
      {"19951231", 19951231},
      {"12345678901234567890", 12345678901234567890.0},
      // The number ends where it cannot continue.
      {" 1 2", 1},
      {"1.2.3", 1.2},
      {"1,000", 1},
      {"3-", 3},
      {"1\0" "9"s, 1},
      // An exponent without digits is not part of the number.
      {"1e", 1},
      {"1e+", 1},
      {"1e-x", 1},
      // No number at all.
      {"", 0},
      {"+", 0},
      {"-", 0},
      {".", 0},
      {"-.e5", 0},
      {"abc", 0},
      {"e5", 0},
      {"- 5", 0},
      // Forms the C reader would take that are not numbers here.
      {"0x10", 0},
      {"inf", 0},
      {"nan", 0},
      {" -infinity", 0},
      // Code page 437 bytes above 127 are never digits, signs or points.
      {"12\xB3" "4", 12},
      {"\xC4" "5", 0},
      {"-\xFF" "5", 0},
      {"3\xAE" "5", 3},
  };
  for (const auto& c : cases) EXPECT_EQ(LeadingNumber(c.text), c.value) << "\"" << c.text << "\"";
}

TEST(LeadingNumber, ExtremesAndLongTexts) {
  EXPECT_EQ(LeadingNumber("1e400"), std::numeric_limits<double>::infinity());
  EXPECT_EQ(LeadingNumber("-1e400"), -std::numeric_limits<double>::infinity());
  EXPECT_EQ(LeadingNumber("1e-400"), 0.0);
  // A number longer than any short buffer, inside a longer text.
  const std::string digits = "1" + std::string(200, '0');
  EXPECT_EQ(LeadingNumber(digits + "x123"), 1e200);
  EXPECT_EQ(LeadingNumber(std::string_view(digits).substr(0, 3)), 100);
}

// Whole numbers in plain digits, a node number's form, are read without the
// C reader; the value must be the one it gives, to the bit.
TEST(LeadingNumber, PlainDigitsGiveTheValueTheCReaderGives) {
  // What may follow the digits: nothing, or what cannot continue them.
  const std::string_view kAfter[] = {"", " ", "x", ",5", "-", "e", "E+", {"\0" "9", 2}};
  std::uint64_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 6364136223846793005u + 1442695040888963407u;
    return static_cast<unsigned>(seed >> 33);
  };
  for (int length = 1; length <= 18; ++length) {
    for (const char* sign : {"", "+", "-", "  -", "\t"}) {
      for (std::string_view after : kAfter) {
        for (int sample = 0; sample < 40; ++sample) {
          std::string text = sign;
          for (int d = 0; d < length; ++d) {
            // Leading zeros and all nines are common enough to be drawn.
            const unsigned pick = next() % 12;
            text += static_cast<char>('0' + (pick >= 10 ? (pick == 10 ? 0 : 9) : pick));
          }
          text += after;
          const double expected = std::strtod(text.c_str(), nullptr);
          const double value = LeadingNumber(text);
          EXPECT_EQ(value, expected) << "\"" << text << "\"";
          EXPECT_EQ(std::signbit(value), std::signbit(expected)) << "\"" << text << "\"";
        }
      }
    }
  }
}

}  // namespace
}  // namespace kudo
