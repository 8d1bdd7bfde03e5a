#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kudo {

// A stretch of text in one colour: the colour number (0 to 15) and the
// characters, in UTF-8.
struct ColouredRun {
  int colour = 0;
  std::string utf8;
};

// One line of text, its runs in order (an empty line has none).
using ColouredLine = std::vector<ColouredRun>;

// A file in the board's colour codes (code page 437, such as the standings
// bulletin) read as a caller's screen shows it:
// - the byte 3 and the code character after it set the colour of what
//   follows (see ColourOfCode) and show nothing; a code of no colour, or a
//   byte 3 at the very end, shows nothing and changes nothing;
// - CR LF, and LF alone, end a line; a file that does not end with one
//   ends with its last line;
// - every other byte is the character code page 437 shows for it, the
//   control bytes as their screen glyphs (ESC as "←"), so nothing in the
//   file can move a terminal's cursor or send it a command.
// The colour starts as the ordinary one (7) and carries on across lines,
// as it does on a caller's screen.
std::vector<ColouredLine> DecodeColouredText(std::string_view cp437);

}  // namespace kudo
