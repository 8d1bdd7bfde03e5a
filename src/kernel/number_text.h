#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kudo {

// The number text: a blank for 0 or more, "-" for a negative value, then the
// digits. Integers plainly; a float with 7 and a double with 15 significant
// digits, no trailing zeros, no decimal point for whole values, no zero
// before the point below 1. No trailing blank.
std::string NumberText(std::int32_t value);
std::string NumberText(float value);
std::string NumberText(double value);

// The text picture rendering of a value (pictures of "#", "0", "," and
// "."): rounded at the picture's last decimal, half away from zero, on the
// value's 7 (float) or 15 (double, 32-bit integer) significant digits; no
// padding; all integer digits written; "-" in front of a negative value.
std::string FormatPicture(double value, std::string_view picture);
std::string FormatPicture(float value, std::string_view picture);
std::string FormatPicture(std::int32_t value, std::string_view picture);

}  // namespace kudo
