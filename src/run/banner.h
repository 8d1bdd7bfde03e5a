#pragma once

#include <string>
#include <string_view>

namespace kudo {

struct RunState;

// The program's version string, code page 437 ("1.09" and 0xE1).
inline constexpr std::string_view kVersion = "1.09\xE1";

// Clears the screen and shows the six banner lines in their colours.
void ShowBanner(RunState& state);

// The banner's three credit lines, shared with the run log header.
extern const char* const kCreditLines[3];

}  // namespace kudo
