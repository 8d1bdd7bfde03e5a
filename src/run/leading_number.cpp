#include "run/leading_number.h"

#include <cstdlib>
#include <string>

namespace kudo {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

double LeadingNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  const std::size_t start = i;

  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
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
