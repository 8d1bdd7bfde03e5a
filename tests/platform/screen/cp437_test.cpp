/*
 * Checks the mapping from code page 437 bytes to Unicode, first as UTF-8 text for sample bytes and
 * one string, then as code points over all 256 bytes, looking for repeats and control characters.
 */
#include "platform/screen/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace kudo {
namespace {

TEST(Cp437Test, CharactersTheProgramShows) {
  const struct {
    unsigned char byte;
    const char* utf8;
  } cases[] = {
      {'A', "A"},           {' ', " "},           {'~', "~"},
      {0xC4, "\u2500"},     {0xB3, "\u2502"},     {0xE1, "\u00DF"},
      {0xF9, "\u2219"},     {0xDB, "\u2588"},     {0x80, "\u00C7"},
      {0x01, "\u263A"},     {0x03, "\u2665"},     {0x1A, "\u2192"},
      {0x7F, "\u2302"},     {0xFF, "\u00A0"},     {0x00, " "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Cp437ToUtf8(std::string(1, static_cast<char>(c.byte))), c.utf8)
        << "byte " << static_cast<int>(c.byte);
  }
  EXPECT_EQ(Cp437ToUtf8("KUDO ver 1.09\xE1"), "KUDO ver 1.09\u00DF");
}

TEST(Cp437Test, EveryByteHasItsOwnCharacter) {
  std::set<char32_t> seen;
  // Byte 0 is checked apart from the loop because it shows as a blank, the same character as 0x20,
  // and would count as a repeat; that leaves 255 distinct characters.
  EXPECT_EQ(Cp437ToCodePoint(0x00), U' ');
  for (int b = 1; b < 256; ++b) {
    const char32_t cp = Cp437ToCodePoint(static_cast<unsigned char>(b));
    EXPECT_TRUE(seen.insert(cp).second) << "byte " << b << " repeats U+" << std::hex
                                        << static_cast<unsigned>(cp);
    // The range leaves out C0, DEL and 0x80 to 0x9F.
    EXPECT_TRUE(cp >= 0x20 && cp != 0x7F && (cp < 0x80 || cp >= 0xA0)) << "byte " << b;
    if (b >= 0x20 && b < 0x7F) {
      EXPECT_EQ(static_cast<int>(cp), b);
    }
  }
  EXPECT_EQ(seen.size(), 255u);
}

}  // namespace
}  // namespace kudo
