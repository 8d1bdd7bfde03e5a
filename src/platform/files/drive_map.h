#pragma once

#include <array>
#include <optional>
#include <string>

namespace kudo {

// The host folder that stands for each DOS drive letter A to Z, if any.
using DriveMap = std::array<std::optional<std::string>, 26>;

}  // namespace kudo
