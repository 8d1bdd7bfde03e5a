#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kudo {

// The fields of the bulletin's row picture. A numeric picture is made of
// "#" digit positions, an optional "," (thousands separators, one position)
// and an optional "." (the point, then one "#" per decimal); its width is
// its length. The value is rounded at the last decimal, half away from zero,
// on its 7 (float) or 15 (32-bit integer) significant digits, written with
// at least one integer digit and a "-" when negative, and right-aligned with
// blanks. A text wider than the field is written in full after a "%".
//
//   NumericField(12345, "#,###,###,###")  -> "       12,345"
//   NumericField(0.25f, "##.###")         -> " 0.250"
//   NumericField(10000, "#,###")          -> "%10,000"
std::string NumericField(std::int32_t value, std::string_view picture);
std::string NumericField(float value, std::string_view picture);

// The text field of `width` bytes: the first `width` bytes of `text` as they
// stand, padded with blanks on the right.
std::string TextField(std::string_view text, std::size_t width);

}  // namespace kudo
