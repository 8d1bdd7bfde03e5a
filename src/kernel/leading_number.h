#pragma once

#include <string_view>

namespace kudo {

// The value of the decimal number at the start of a text: blanks skipped,
// an optional sign, digits, an optional decimal point and digits, an
// optional exponent (E or e, an optional sign, digits). The number ends at
// the first character that cannot continue it; a text without a number
// gives 0.
double LeadingNumber(std::string_view text);

}  // namespace kudo
