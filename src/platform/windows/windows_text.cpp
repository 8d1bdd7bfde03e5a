/*
 * Converts between byte strings and UTF-16 with the Windows calls, each made twice: first for the
 * length, then to fill a string of that length. WindowsErrorText fetches its message as UTF-16 and
 * passes it through Utf8Text.
 */
#include "platform/windows/windows_text.h"

#include <windows.h>

namespace kudo {

std::wstring WideText(std::string_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  for (const UINT page : {static_cast<UINT>(CP_UTF8), 437u}) {
    // With this flag invalid UTF-8 gives 0 instead of replacement characters, so the loop moves on
    // to page 437: a lone byte 0x82 fails as UTF-8 and becomes é.
    const DWORD flags = page == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0;
    const int n = MultiByteToWideChar(page, flags, text.data(), size, nullptr, 0);
    if (n <= 0) continue;
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(page, flags, text.data(), size, wide.data(), n);
    return wide;
  }
  return std::wstring(text.begin(), text.end());
}

std::string Utf8Text(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string narrow(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, narrow.data(), n, nullptr, nullptr);
  return narrow;
}

std::string WindowsErrorText(unsigned long error) {
  wchar_t* buffer = nullptr;
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                     FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, error, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                                 reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  // The text is copied first, because the buffer belongs to the system's allocator and LocalFree
  // releases it.
  std::wstring text = n > 0 && buffer != nullptr ? std::wstring(buffer, n) : std::wstring();
  if (buffer != nullptr) LocalFree(buffer);
  // A message made up of nothing but these characters ends empty and takes the numbered form
  // below.
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ' ||
                           text.back() == L'.')) {
    text.pop_back();
  }
  if (text.empty()) return "Windows error " + std::to_string(error);
  return Utf8Text(text);
}

}  // namespace kudo
