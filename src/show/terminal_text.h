#pragma once

#include <string>
#include <vector>

#include "show/coloured_text.h"

namespace kudo {

// The lines as UTF-8 text for a VT-compatible terminal, each ended by LF.
// With colours, each change of colour is an SGR foreground sequence (the
// first line starts with one) and the text ends with a reset; without
// (NO_COLOR, output that is no terminal), the text alone.
std::string TerminalText(const std::vector<ColouredLine>& lines, bool colours);

}  // namespace kudo
