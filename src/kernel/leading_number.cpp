#include "kernel/leading_number.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace kudo {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

double LeadingNumber(std::string_view text) {
  std::size_t end = 0;
  return LeadingNumber(text, &end);
}

double LeadingNumber(std::string_view text, std::size_t* numberEnd) {
  *numberEnd = 0;
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  const std::size_t start = i;

  const bool negative = i < text.size() && text[i] == '-';
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  const std::size_t firstDigit = i;
  std::size_t digits = 0;
  while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  const std::size_t integerEnd = i;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return 0.0;

  // The exponent belongs to the number only when at least one digit follows
  // the "E" and its sign; "1e" and "1e+" are the number 1.
  std::size_t end = i;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    if (j < text.size() && IsDigit(text[j])) {
      while (j < text.size() && IsDigit(text[j])) ++j;
      end = j;
    }
  }
  *numberEnd = end;

  // Plain digits, as a node number is written, are converted here: up to
  // 15 of them make a whole number that a double holds exactly, the value
  // strtod gives them (a minus sign before 0 included).
  if (end == integerEnd && integerEnd - firstDigit <= 15) {
    std::int64_t whole = 0;
    for (std::size_t k = firstDigit; k < integerEnd; ++k) whole = whole * 10 + (text[k] - '0');
    const double value = static_cast<double>(whole);
    return negative ? -value : value;
  }

  // strtod sees only the span checked above, so hexadecimal, "inf" and
  // "nan" never reach it. A value beyond the double range is infinite. The
  // program never leaves the C locale, so the point is ".".
  const std::size_t length = end - start;
  char small[64];
  std::string large;
  const char* span = small;
  if (length < sizeof small) {
    text.copy(small, length, start);
    small[length] = '\0';
  } else {
    large.assign(text.substr(start, length));
    span = large.c_str();
  }
  return std::strtod(span, nullptr);
}

}  // namespace kudo
