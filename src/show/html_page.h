#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "show/coloured_text.h"

namespace kudo {

// A standalone HTML page (UTF-8, its style inline, nothing fetched) that
// shows the lines as a caller's screen does: white-on-black DOS colours in
// a fixed-width font, one span a run, each colour a class "cN" (N the colour
// number). `title` (UTF-8) names the page.
std::string HtmlPage(const std::vector<ColouredLine>& lines, std::string_view title);

}  // namespace kudo
