#pragma once

namespace kudo {

// The board's colour code: the byte 3 followed by one code character, which
// sets the colour of the text after it on a caller's screen. The bulletin is
// written with these codes; kudo-show reads them back.
inline constexpr char kColourCodeByte = '\x03';

// The colour number (0 to 15, as the console numbers them) that a code
// character sets, or -1 for a character that is no colour code:
//   '0' to '9'  the colours 0 to 9
//   'A' to 'F'  the colours 10 to 15 (also 'a' to 'f')
//   'U'         the board's heading colour, shown as yellow, 14 (also 'u')
int ColourOfCode(char code);

}  // namespace kudo
