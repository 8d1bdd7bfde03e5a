/*
 * Joins the runs into one string, adding a colour sequence only where the colour changes.
 */
#include "show/terminal_text.h"

#include "platform/screen/text_colours.h"

namespace kudo {

std::string TerminalText(const std::vector<ColouredLine>& lines, bool colours) {
  std::string out;
  // No run has colour -1, so the first one sets its colour.
  int shown = -1;
  for (const ColouredLine& line : lines) {
    for (const ColouredRun& run : line) {
      if (colours && run.colour != shown) {
        out += "\x1b[" + std::to_string(kTextColours[run.colour & 0x0F].sgr) + "m";
        shown = run.colour;
      }
      out += run.utf8;
    }
    out += '\n';
  }
  // Gives the terminal back its own colours, if any were set.
  if (colours && shown != -1) out += "\x1b[0m";
  return out;
}

}  // namespace kudo
