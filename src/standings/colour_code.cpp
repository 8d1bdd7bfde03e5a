/*
 * Turns one code character into its colour number by range arithmetic: 'c' gives 2 + 10 = 12.
 */
#include "standings/colour_code.h"

namespace kudo {

int ColourOfCode(char code) {
  if (code >= '0' && code <= '9') return code - '0';
  if (code >= 'A' && code <= 'F') return code - 'A' + 10;
  if (code >= 'a' && code <= 'f') return code - 'a' + 10;
  if (code == 'U' || code == 'u') return 14;
  return -1;
}

}  // namespace kudo
