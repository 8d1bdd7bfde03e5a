#pragma once

#include <string>

namespace kudo::test {

// Where two texts first differ, by line, with bytes outside printable ASCII
// written as \xNN; "no difference" when they are equal.
std::string FirstDifference(const std::string& expected, const std::string& actual);

}  // namespace kudo::test
