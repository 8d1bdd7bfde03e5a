#pragma once

#include <string>
#include <string_view>

namespace kudo {

// Pure text operations on host dates (MM-DD-YYYY), by character position;
// nothing is validated.

// YYYYMMDD from a host date; pieces beyond the end of a short text give
// only the characters that exist.
std::string DateKey(std::string_view hostDate);
// The numeric value of a date key (0 for an empty key).
double DateKeyValue(std::string_view key);
// The host date of the day before (leap years: divisible by 4).
std::string YesterdayOf(std::string_view hostDate);
// "Mon DD, YYYY". Returns error 9 for a month outside 0 to 12, else 0.
int LongDate(std::string_view hostDate, std::string* longDate);

}  // namespace kudo
