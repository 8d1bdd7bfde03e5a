#pragma once

#include <string>
#include <string_view>

namespace kudo {

// Whether a text is a host date the contest can be set on: ten characters,
// the month 01 to 12 at 1-2, a day of that month at 4-5 (February has 29
// days in a year divisible by 4, as the program's calendar counts them)
// and a four-digit year at 7-10. The separators at 3 and 6 are not
// examined: only the positions are read.
struct HostDateCheck {
  bool valid = false;
  // Why a ten-character date of digits is not one: "there is no month 13",
  // "February 2026 has 28 days". Empty when it is valid, or when it is not
  // of the form at all (another length, or not digits where they belong).
  std::string why;
};
HostDateCheck CheckHostDate(std::string_view text);

}  // namespace kudo
