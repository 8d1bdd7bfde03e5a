#pragma once

#include <string>
#include <string_view>

namespace kudo {

// Text between the program's byte strings and the wide strings of the
// Windows calls. Windows builds only.

// `text` as UTF-16: UTF-8 where it is valid UTF-8, else each byte as code
// page 437 (a board's names are DOS names).
std::wstring WideText(std::string_view text);

// UTF-16 as UTF-8.
std::string Utf8Text(std::wstring_view text);

// The system's own text for a Windows error code (GetLastError), from
// FormatMessageW, in UTF-8 and without its line end or final full stop;
// "Windows error N" where the system has none.
std::string WindowsErrorText(unsigned long error);

}  // namespace kudo
