#pragma once

#include <cstddef>
#include <string_view>

namespace kudo {

// The value of the decimal number at the start of a text: blanks skipped,
// an optional sign, digits, an optional decimal point and digits, an
// optional exponent (E or e, an optional sign, digits). The number ends at
// the first character that cannot continue it; a text without a number
// gives 0.
double LeadingNumber(std::string_view text);
// The same, and where the number ends in the text: the index of the first
// character after it, or 0 when the text holds no number.
double LeadingNumber(std::string_view text, std::size_t* end);

}  // namespace kudo
