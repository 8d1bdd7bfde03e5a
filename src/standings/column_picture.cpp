/*
 * Lays out numbers and texts as fixed-width bulletin columns. Both NumericField overloads go
 * through RenderField and differ only in how many significant digits they trust.
 */
#include "standings/column_picture.h"

#include "kernel/decimal_digits.h"

namespace kudo {

namespace {

std::string RenderField(double value, int significantDigits, std::string_view picture) {
  const std::size_t point = picture.find('.');
  const bool hasPoint = point != std::string_view::npos;
  const int decimals = hasPoint ? static_cast<int>(picture.size() - point - 1) : 0;
  const bool grouped = picture.find(',') != std::string_view::npos;

  std::string digits = FixedDecimal(value, significantDigits, decimals);
  if (grouped) digits = GroupThousands(digits);
  // "####." has a point but no decimals: the point still shows.
  if (hasPoint && decimals == 0) digits += '.';

  // A value that rounds to zero shows no sign.
  const bool negative = value < 0 && digits.find_first_not_of("0.,") != std::string::npos;
  std::string text = negative ? "-" + digits : digits;

  // The sign and separators count towards the width: -1234 in "#,###" needs six places where five
  // exist, and comes out as "%-1,234".
  if (text.size() > picture.size()) return "%" + text;
  return std::string(picture.size() - text.size(), ' ') + text;
}

}  // namespace

std::string NumericField(std::int32_t value, std::string_view picture) {
  return RenderField(static_cast<double>(value), 15, picture);
}

std::string NumericField(float value, std::string_view picture) {
  // Seven digits drop the noise that widening a float brings: 0.1f becomes 0.10000000149 as a
  // double.
  return RenderField(static_cast<double>(value), 7, picture);
}

std::string TextField(std::string_view text, std::size_t width) {
  std::string field(text.substr(0, width));
  field.resize(width, ' ');
  return field;
}

}  // namespace kudo
