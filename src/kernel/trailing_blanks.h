#pragma once

#include <string_view>

namespace kudo {

// A fixed-width field without its trailing blanks (0x20); any other
// padding byte stays part of the text.
inline std::string_view WithoutTrailingBlanks(std::string_view field) {
  const std::size_t end = field.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view{} : field.substr(0, end + 1);
}

}  // namespace kudo
