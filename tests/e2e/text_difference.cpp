/*
 * Walks both texts in step, one line at a time, and stops at the first pair that differs.
 */
#include "e2e/text_difference.h"

#include <cstdio>

namespace kudo::test {

std::string FirstDifference(const std::string& expected, const std::string& actual) {
  auto visible = [](const std::string& text) {
    std::string out;
    // Unsigned, so that a byte such as 0xE9 prints as \xE9 and is not sign-extended.
    for (unsigned char c : text) {
      if (c >= 0x20 && c < 0x7F) {
        out += static_cast<char>(c);
      } else {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X", c);
        out += hex;
      }
    }
    return out;
  };
  std::size_t line = 1, start = 0;
  while (true) {
    const std::size_t e = expected.find('\n', start);
    const std::size_t a = actual.find('\n', start);
    const std::string el = expected.substr(start, e == std::string::npos ? e : e - start + 1);
    const std::string al = actual.substr(start, a == std::string::npos ? a : a - start + 1);
    if (el != al) {
      return "line " + std::to_string(line) + ":\n  expected: " + visible(el) +
             "\n  actual:   " + visible(al);
    }
    // The equal line has no line feed, so `actual` ends here too.
    if (e == std::string::npos) return "no difference";
    // One offset serves both texts, since all lines so far were equal.
    start = e + 1;
    ++line;
  }
}

}  // namespace kudo::test
