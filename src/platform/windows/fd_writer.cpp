#include "platform/fd_writer.h"

#include <io.h>
#include <windows.h>

namespace kudo {

// WriteFile on the descriptor's handle, so that no C library text mode
// turns a line end into CR LF; a short write is continued, a pipe whose
// reader has gone fails (Windows raises no signal for it).
bool WriteAll(int fd, std::string_view bytes) {
  if (bytes.empty()) return true;
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr) return false;
  const DWORD savedError = GetLastError();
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
