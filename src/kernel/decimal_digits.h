#pragma once

#include <string>

namespace kudo {

// |value| taken with `significantDigits` significant decimal digits
// (correctly rounded from the binary value: 7 for a single, 15 for a double),
// then rounded at `decimals` places after the point, half away from zero.
// Returned as plain digits with exactly `decimals` decimals after a "." (no
// point when decimals is 0), at least one integer digit, no sign, no
// separators: FixedDecimal(0.0625, 7, 3) is "0.063".
std::string FixedDecimal(double value, int significantDigits, int decimals);

// Puts a "," before every third integer digit counted from the point.
std::string GroupThousands(const std::string& digits);

// The significant decimal digits of |value|, correctly rounded from the
// binary value: |value| = d[0].d[1]d[2]... x 10^exponent, with d[0] not 0
// unless the value is 0 (then every digit is 0 and the exponent is 0).
// `count` is significantDigits held to 1..17. Meaningless when the value is
// not finite.
struct SignificantDigits {
  char digits[17];  // '0' to '9'; not terminated
  int count;
  int exponent;
};
SignificantDigits TakeSignificantDigits(double value, int significantDigits);

// The two ways TakeSignificantDigits works, for tests that hold one against
// the other.
//
// The shortcut, without the C library, for a value below 10^11 that is the
// double nearest to a decimal with at most 4 decimals and at most
// `significantDigits` (up to 15) significant digits: a whole number of 80ths,
// such as a post's length in lines, is one. Its digits are that decimal's,
// as the value's correctly rounded digits then are. Returns false for any
// other value, leaving *digits unspecified.
bool TakeShortDecimalDigits(double value, int significantDigits, SignificantDigits* digits);
// The general way, for every value: the C library's "%e".
SignificantDigits PrintedSignificantDigits(double value, int significantDigits);

}  // namespace kudo
