/*
 * Builds the whole page as one string: the title, a style sheet made from the colour table, then
 * the runs as spans inside a pre element.
 */
#include "show/html_page.h"

#include <cstdio>

#include "platform/screen/text_colours.h"

namespace kudo {
namespace {

// Text from the file or its name must pass through here, so that a "<" in it shows as a character
// and does not start a tag.
void AppendEscaped(std::string& out, std::string_view text) {
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
}

std::string Hex(std::uint32_t rgb) {
  // Room for "#", six digits and the closing null, so the colour must fit in 24 bits.
  char text[8];
  std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(rgb));
  return text;
}

}  // namespace

std::string HtmlPage(const std::vector<ColouredLine>& lines, std::string_view title) {
  std::string page =
      "<!DOCTYPE html>\n"
      "<html>\n<head>\n<meta charset=\"utf-8\">\n<title>";
  AppendEscaped(page, title);
  page +=
      "</title>\n<style>\n"
      "body { background: #000000; margin: 0; }\n"
      "pre { margin: 0; padding: 8px; font-family: \"DejaVu Sans Mono\", \"Courier New\", monospace;"
      " font-size: 16px; line-height: 1.15; color: " +
      Hex(kTextColours[kOrdinaryColour].rgb) + "; font-variant-ligatures: none; }\n";
  for (std::size_t n = 0; n < kTextColours.size(); ++n) {
    page += ".c" + std::to_string(n) + " { color: " + Hex(kTextColours[n].rgb) + "; }\n";
  }
  page += "</style>\n</head>\n<body>\n<pre>";
  for (const ColouredLine& line : lines) {
    for (const ColouredRun& run : line) {
      // The mask keeps the class number within 0 to 15.
      page += "<span class=\"c" + std::to_string(run.colour & 0x0F) + "\">";
      AppendEscaped(page, run.utf8);
      page += "</span>";
    }
    // Inside pre a newline is a line break, so a line without runs still takes up its row.
    page += '\n';
  }
  page += "</pre>\n</body>\n</html>\n";
  return page;
}

}  // namespace kudo
