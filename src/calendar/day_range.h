#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace kudo {

// Hands `visit` each host date (MM-DD-YYYY) after `after` up to and
// including `through`, oldest first, until it returns false: the days
// counted as the run counts yesterday back (a leap year is one divisible
// by 4). None when `through` is not later, or when either is no date.
void ForEachDayAfter(std::string_view after, std::string_view through,
                     const std::function<bool(const std::string&)>& visit);

}  // namespace kudo
