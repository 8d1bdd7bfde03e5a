#include "platform/screen/control_bytes.h"

#include <gtest/gtest.h>

#include <string>

namespace kudo {
namespace {

std::string Byte(int b) { return std::string(1, static_cast<char>(b)); }

// True when a UTF-8 text holds a C0, DEL or C1 control character.
bool HoldsControl(const std::string& utf8) {
  for (std::size_t k = 0; k < utf8.size(); ++k) {
    const auto b = static_cast<unsigned char>(utf8[k]);
    if (b < 0x20 || b == 0x7F) return true;
    if (b == 0xC2 && k + 1 < utf8.size() && static_cast<unsigned char>(utf8[k + 1]) < 0xA0) return true;
  }
  return false;
}

TEST(ControlBytes, PrintableWritesEachByteBelow32AsAQuestionMarkAndKeepsTheRest) {
  for (int b = 0; b < 256; ++b) {
    EXPECT_EQ(Printable(Byte(b)), b < 32 ? "?" : Byte(b)) << "byte " << b;
  }
  EXPECT_EQ(Printable(std::string("\x1b[2J\0\r\n\x03" "7\x1a\x7f\x9b", 12)), "?[2J????7?\x7f\x9b");
  EXPECT_EQ(Printable("Gus Pennywhistle \xE1\xB3"), "Gus Pennywhistle \xE1\xB3");
}

TEST(ControlBytes, TheSysopSeesControlsInCaretNotation) {
  struct Case {
    std::string text;
    std::string board;  // shown as code page 437 board text
    std::string host;   // shown as host text
  };
  const Case cases[] = {
      {"BULLETIN\\KUDO.BBS", "BULLETIN\\KUDO.BBS", "BULLETIN\\KUDO.BBS"},
      {"\x1b[2J\x1b[H", "^[[2J^[[H", "^[[2J^[[H"},
      {"a\x07" "b", "a^Gb", "a^Gb"},
      {"x\r\nkudo: run completed", "x^M^Jkudo: run completed", "x^M^Jkudo: run completed"},
      {std::string("\0\x03\x1a\x1f\x7f", 5), "^@^C^Z^_^?", "^@^C^Z^_^?"},
      // Code page 437: 0x81 is "ü", 0x9B "¢"; as host text they are not UTF-8,
      // and are shown the same way.
      {"D\x81TEN \x9B", "D\u00FCTEN \u00A2", "D\u00FCTEN \u00A2"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BoardTextForSysop(c.text), c.board);
    EXPECT_EQ(HostTextForSysop(c.text), c.host);
  }
  // UTF-8 in a host path stays; its C1 controls (here CSI, U+009B) do not.
  EXPECT_EQ(HostTextForSysop("/srv/d\xC3\xBC\xE2\x82\xAC/\xC2\x9B" "2J"), "/srv/d\xC3\xBC\xE2\x82\xAC/M-^[2J");
  EXPECT_EQ(HostTextForSysop("\xC2\x80\xC2\x9F\xC2\xA0"), "M-^@M-^_\u00A0");
}

// Whatever the bytes, what the sysop's terminal gets holds no control.
TEST(ControlBytes, NoControlReachesTheSysop) {
  for (int b = 0; b < 256; ++b) {
    for (int second = 0; second < 256; ++second) {
      const std::string text = Byte(b) + Byte(second);
      EXPECT_FALSE(HoldsControl(BoardTextForSysop(text))) << b << " " << second;
      EXPECT_FALSE(HoldsControl(HostTextForSysop(text))) << b << " " << second;
    }
  }
}

}  // namespace
}  // namespace kudo
