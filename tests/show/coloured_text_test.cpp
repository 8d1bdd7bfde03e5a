/*
 * Checks how text with colour codes, a byte 3 followed by a colour character, is decoded into
 * lines of coloured runs, and how those lines are turned into terminal text or an HTML page. The
 * decoding tests flatten each line to a string and compare whole lists; the two output tests feed
 * decoded lines straight to the renderers.
 */
#include "show/coloured_text.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "show/html_page.h"
#include "show/terminal_text.h"

namespace kudo {
namespace {

// A line as "colour:text|colour:text".
std::string Shown(const ColouredLine& line) {
  std::string text;
  for (const ColouredRun& run : line) {
    // The bar marks a change of run, so two neighbouring runs of one colour that were not merged
    // would show as "3:a|3:b".
    if (!text.empty()) text += '|';
    text += std::to_string(run.colour) + ":" + run.utf8;
  }
  return text;
}

std::vector<std::string> Decoded(const std::string& bytes) {
  std::vector<std::string> lines;
  for (const ColouredLine& line : DecodeColouredText(bytes)) lines.push_back(Shown(line));
  return lines;
}

TEST(ColouredText, ReadsTheCodesLineEndsAndGlyphsAsACallersScreenDoes) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
  };
  // The literals are split after \x03 because a hex escape takes in every hex digit that follows,
  // so "\x039b" would be read as one escape.
  const std::vector<Case> cases = {
      {"ordinary colour first", "plain", {"7:plain"}},
      {"every hex digit and U", "\x03" "0a\x03" "9b\x03" "Ac\x03" "fd\x03" "Ue\x03" "uf",
       {"0:a|9:b|10:c|15:d|14:ef"}},
      {"colour carries across lines", "\x03" "2one\r\ntwo\n", {"2:one", "2:two"}},
      {"CR LF and LF end lines; an empty line stays", "a\r\n\r\nb", {"7:a", "", "7:b"}},
      {"a code of no colour shows nothing", "\x03" "5x\x03" "Gy", {"5:xy"}},
      {"a code byte at the very end", "x\x03", {"7:x"}},
      {"a code before a line end keeps the line", "x\x03\r\ny", {"7:x", "7:y"}},
      {"code page 437 glyphs", "\xC4\xB3\xE1", {"7:─│ß"}},
      {"control bytes are glyphs, never controls", "\x1b[2J\x07\r", {"7:←[2J•♪"}},
      {"the same colour twice is one run", "\x03" "3a\x03" "3b", {"3:ab"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Decoded(c.bytes), c.lines) << c.name;
  }
  EXPECT_TRUE(DecodeColouredText("").empty());
}

TEST(ColouredText, TerminalTextSetsEachColourOnceAndResetsAtTheEnd) {
  // Colour 7 is set again on the second line but yields no second escape, since it is already in
  // force. The reset follows the last line end, and empty input gives no reset at all.
  const auto lines = DecodeColouredText("\x03" "Ehead\x03" "7\xC4\r\n\x03" "7more\r\n");
  EXPECT_EQ(TerminalText(lines, true), "\x1b[93mhead\x1b[37m─\nmore\n\x1b[0m");
  EXPECT_EQ(TerminalText(lines, false), "head─\nmore\n");
  EXPECT_EQ(TerminalText({}, true), "");
}

TEST(ColouredText, HtmlPageIsStandaloneAndEscapesTheText) {
  const std::string page = HtmlPage(DecodeColouredText("\x03" "1<b>&\"\r\n"), "A&B<");
  EXPECT_NE(page.find("<title>A&amp;B&lt;</title>"), std::string::npos);
  EXPECT_NE(page.find("<span class=\"c1\">&lt;b&gt;&amp;&quot;</span>\n"), std::string::npos);
  EXPECT_NE(page.find(".c14 { color: #FFFF55; }"), std::string::npos);
  EXPECT_NE(page.find("<meta charset=\"utf-8\">"), std::string::npos);
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_EQ(page.find("http"), std::string::npos);
}

}  // namespace
}  // namespace kudo
