/*
 * Splits the text into lines and runs in one pass, carrying the current colour along.
 */
#include "show/coloured_text.h"

#include "platform/screen/cp437.h"
#include "platform/screen/text_colours.h"
#include "standings/colour_code.h"

namespace kudo {

std::vector<ColouredLine> DecodeColouredText(std::string_view cp437) {
  std::vector<ColouredLine> lines;
  ColouredLine line;
  int colour = kOrdinaryColour;
  const auto endLine = [&] {
    // The clear gives the moved-from line a known empty state before it is used again.
    lines.push_back(std::move(line));
    line.clear();
  };
  for (std::size_t i = 0; i < cp437.size(); ++i) {
    const char byte = cp437[i];
    if (byte == kColourCodeByte) {
      if (i + 1 < cp437.size()) {
        const int set = ColourOfCode(cp437[i + 1]);
        if (set >= 0) colour = set;
        ++i;
      }
    } else if (byte == '\n') {
      // A CR elsewhere than before an LF falls through to the last branch and shows as a
      // character.
      endLine();
    } else if (byte == '\r' && i + 1 < cp437.size() && cp437[i + 1] == '\n') {
      endLine();
      ++i;
    } else {
      // A run starts only when a character needs it, so repeated colour codes leave no empty runs.
      if (line.empty() || line.back().colour != colour) line.push_back({colour, ""});
      AppendCp437AsUtf8(line.back().utf8, static_cast<unsigned char>(byte));
    }
  }
  if (!line.empty()) endLine();
  return lines;
}

}  // namespace kudo
