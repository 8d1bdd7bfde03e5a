#include "platform/fd_writer.h"

#include <io.h>
#include <windows.h>

#include "platform/windows/windows_text.h"

namespace kudo {

// WriteFile on the descriptor's handle, so that no C library text mode
// turns a line end into CR LF; a short write is continued, a pipe whose
// reader has gone fails (Windows raises no signal for it). On a console
// the bytes, UTF-8 as everything the program shows is, go as UTF-16
// through WriteConsoleW, whatever the console's code page.
bool WriteAll(int fd, std::string_view bytes) {
  if (bytes.empty()) return true;
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr) return false;
  const DWORD savedError = GetLastError();
  if (DWORD mode = 0; GetConsoleMode(handle, &mode)) {
    std::wstring_view text;
    const std::wstring wide = WideText(bytes);
    text = wide;
    bool ok = true;
    while (ok && !text.empty()) {
      DWORD written = 0;
      const DWORD want = static_cast<DWORD>(text.size() < 8192 ? text.size() : 8192);
      ok = WriteConsoleW(handle, text.data(), want, &written, nullptr) && written > 0;
      if (ok) text.remove_prefix(written);
    }
    SetLastError(savedError);
    return ok;
  }
  bool ok = true;
  while (!bytes.empty()) {
    constexpr std::size_t kLargestWrite = 1 << 20;
    const DWORD want = static_cast<DWORD>(bytes.size() < kLargestWrite ? bytes.size() : kLargestWrite);
    DWORD written = 0;
    if (!WriteFile(handle, bytes.data(), want, &written, nullptr) || written == 0) {
      ok = false;
      break;
    }
    bytes.remove_prefix(written);
  }
  SetLastError(savedError);
  return ok;
}

}  // namespace kudo
