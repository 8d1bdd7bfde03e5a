#include "platform/files/save_folder.h"

#include <windows.h>

#include "platform/files/dos_path.h"
#include "platform/files/host_path.h"
#include "platform/files/os_error.h"
#include "platform/files/windows/windows_paths.h"
#include "platform/windows/windows_text.h"

namespace kudo {

namespace {

int Failed(const std::string& path, std::string* why) {
  const DWORD error = GetLastError();
  *why = path + ": " + OsErrorText(static_cast<int>(error));
  return static_cast<int>(error);
}

// Makes the folder `path` ("/" separated, absolute) and the missing ones
// above it; an existing one must be a folder.
int MakeFolders(const std::string& path, std::string* why) {
  std::string made;
  const std::vector<std::string> parts = SplitHostPath(path);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    made += (i == 0 && path[0] != '/') ? parts[i] : "/" + parts[i];
    if (i == 0 && parts[i].size() == 2 && parts[i][1] == ':') continue;  // the drive itself
    const DWORD attributes = GetFileAttributesW(WideText(made).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
      if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        *why = made + " is not a folder";
        return ERROR_DIRECTORY;
      }
      continue;
    }
    if (!CreateDirectoryW(WideText(made).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
      return Failed(made, why);
    }
  }
  return 0;
}

}  // namespace

// Windows compares names ignoring case.
bool HostPathWithin(const std::string& folder, const std::string& path) {
  if (folder == "/") return true;
  return EqualIgnoringCase(path, folder) ||
         (path.size() > folder.size() && EqualIgnoringCase(std::string_view(path).substr(0, folder.size()), folder) &&
          path[folder.size()] == '/');
}

// The folder is made where it is missing, with the folders above it; it is
// held by its path, as the rest of the Windows file layer is.
int OpenSaveFolder(const std::string& path, HeldFolder* folder, std::string* why) {
  const std::string full = FullHostPath(path);
  if (SplitHostPath(full).empty()) {
    *why = path + " is not a folder of its own";
    return ERROR_BAD_PATHNAME;
  }
  if (const int rc = MakeFolders(full, why); rc != 0) return rc;
  *folder = HoldFolder(-1, full);
  return 0;
}

// A path outside the home keeps its drive as a folder below the save
// folder ("C:" as "C").
int SaveFileBelow(const HeldFolder& folder, const std::string& relative, std::string_view bytes,
                  std::string* why) {
  std::string below;
  for (const std::string& part : SplitHostPath(ForwardSlashed(relative))) {
    if (part == "." || part == "..") {
      *why = relative + " leads out of " + folder.path;
      return ERROR_BAD_PATHNAME;
    }
    std::string kept;
    for (const char c : part) {
      if (c != ':') kept += c;
    }
    below += "/" + kept;
  }
  const std::string path = folder.path + below;
  if (const int rc = MakeFolders(ParentOf(path), why); rc != 0) return rc;
  const HANDLE file = CreateFileW(WideText(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Failed(path, why);
  DWORD written = 0;
  const bool ok = bytes.empty() || (WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                                    written == bytes.size());
  const int rc = ok ? 0 : Failed(path, why);
  CloseHandle(file);
  return rc;
}

}  // namespace kudo
