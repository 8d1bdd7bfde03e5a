#pragma once

#include <array>
#include <cstdint>

namespace kudo {

// The 16 text colours of a DOS screen, by their number 0 to 15 (0 black,
// 1 blue, 2 green, 3 cyan, 4 red, 5 magenta, 6 brown, 7 light grey, 8 dark
// grey, 9 to 15 the bright forms of 1 to 7): how a terminal is told to
// show each, and the red-green-blue value a VGA screen shows for it.
struct TextColour {
  int sgr;            // the SGR foreground code (30-37, 90-97)
  std::uint32_t rgb;  // 0xRRGGBB
};

// Indexed by colour number. The DOS numbering (1 blue, 4 red) differs from
// the ANSI one (4 blue, 1 red), so the SGR codes are matched by colour.
inline constexpr std::array<TextColour, 16> kTextColours = {{
    {30, 0x000000}, {34, 0x0000AA}, {32, 0x00AA00}, {36, 0x00AAAA},
    {31, 0xAA0000}, {35, 0xAA00AA}, {33, 0xAA5500}, {37, 0xAAAAAA},
    {90, 0x555555}, {94, 0x5555FF}, {92, 0x55FF55}, {96, 0x55FFFF},
    {91, 0xFF5555}, {95, 0xFF55FF}, {93, 0xFFFF55}, {97, 0xFFFFFF},
}};

// The colour that text has before anything sets one: light grey.
inline constexpr int kOrdinaryColour = 7;

}  // namespace kudo
