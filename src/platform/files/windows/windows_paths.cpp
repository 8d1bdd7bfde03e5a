/*
 * Turns Windows paths into UTF-8 text separated by "/" and looks up folder entries by the names
 * the disk stores. Text is widened for each Windows call that takes a path, and what comes back
 * passes through Utf8Text. Nothing is kept between calls, so each lookup sees the folder as it is
 * then.
 */
#include "platform/files/windows/windows_paths.h"

#include <windows.h>

#include "platform/windows/windows_text.h"

namespace kudo {

// "C:\BBS\" becomes "C:/BBS", but "C:\" becomes "C:", without its root slash; ListFolder puts a
// separator back.
std::string ForwardSlashed(std::string_view path) {
  std::string slashed(path);
  for (char& c : slashed) {
    if (c == '\\') c = '/';
  }
  while (slashed.size() > 1 && slashed.back() == '/') slashed.pop_back();
  return slashed;
}

std::string FullHostPath(const std::string& path) {
  const std::wstring wide = WideText(path);
  const DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (size == 0) return ForwardSlashed(path);
  std::wstring full(size, L'\0');
  const DWORD n = GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
  // On success n leaves out the terminator that size counts, so n >= size means the path no longer
  // fits.
  if (n == 0 || n >= size) return ForwardSlashed(path);
  full.resize(n);
  return ForwardSlashed(Utf8Text(full));
}

std::string CurrentFolder() {
  const DWORD size = GetCurrentDirectoryW(0, nullptr);
  if (size == 0) return {};
  std::wstring folder(size, L'\0');
  const DWORD n = GetCurrentDirectoryW(size, folder.data());
  if (n == 0 || n >= size) return {};
  folder.resize(n);
  return ForwardSlashed(Utf8Text(folder));
}

int ListFolder(const std::string& folder, std::vector<std::string>* names) {
  names->clear();
  std::wstring pattern = WideText(folder);
  // Without the separator, "C:" would give "C:*", which lists the drive's current folder and not
  // its root.
  if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') {
    pattern += L'\\';
  }
  pattern += L'*';
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                         nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND ? 0 : static_cast<int>(error);  // an empty drive root
  }
  do {
    const std::wstring_view name = found.cFileName;
    if (name != L"." && name != L"..") names->push_back(Utf8Text(name));
  } while (FindNextFileW(search, &found));
  // Read before FindClose, which could change the error code; on a real failure the names found so
  // far stay in the list.
  const DWORD error = GetLastError();
  FindClose(search);
  return error == ERROR_NO_MORE_FILES ? 0 : static_cast<int>(error);
}

bool HostEntryExists(const std::string& path) {
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileExW(WideText(path).c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                         nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  const std::size_t slash = path.find_last_of('/');
  // The search ignores case, so "C:/BBS/kudo.dat" finds a stored KUDO.DAT, and this comparison
  // then returns false.
  return Utf8Text(found.cFileName) == path.substr(slash == std::string::npos ? 0 : slash + 1);
}

}  // namespace kudo
