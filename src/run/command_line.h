#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kudo {

// The text that --help or --version asks for (UTF-8), if one of them is
// among the arguments; the first one given wins. Every other argument is
// ignored, since schedulers may pass some.
std::optional<std::string> InformationRequested(const std::vector<std::string_view>& arguments);

}  // namespace kudo
