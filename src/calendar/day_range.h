#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kudo {

// The host dates (MM-DD-YYYY) after `after` up to and including `through`,
// oldest first, counted as the run counts yesterday back (a leap year is
// one divisible by 4). Empty when `through` is not later, or when either
// is no date; stops after `limit` days, with *cut set.
std::vector<std::string> DaysAfter(std::string_view after, std::string_view through, std::size_t limit,
                                   bool* cut);

}  // namespace kudo
