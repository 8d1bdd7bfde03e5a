#pragma once

#include <string>
#include <string_view>

namespace kudo {

// The Unicode character that code page 437 shows for a byte. The control
// codes 0x01 to 0x1F and 0x7F are their screen glyphs ("☺", "♥", "⌂", ...);
// 0x00 is a blank.
char32_t Cp437ToCodePoint(unsigned char byte);

// Appends the UTF-8 form of one code page 437 byte.
void AppendCp437AsUtf8(std::string& out, unsigned char byte);

// Appends a code point below 0x10000 in UTF-8.
void AppendUtf8(std::string& out, char32_t codePoint);

// The UTF-8 form of a code page 437 text.
std::string Cp437ToUtf8(std::string_view text);

// Decodes one UTF-8 sequence at `at`: its code point in *cp and its length,
// or 0 (and *cp unchanged) when the bytes there are not valid UTF-8 (an
// overlong form, a surrogate, beyond U+10FFFF, or cut short).
std::size_t DecodeUtf8(std::string_view text, std::size_t at, char32_t* cp);

}  // namespace kudo
