#include "platform/files/folder_walk.h"

#include <windows.h>

#include "platform/files/windows/windows_paths.h"

// On Windows the home is its path: the file system looks every name up
// from that text (a board's folder is not renamed under a running board),
// and the descriptor walk that guards a run started as root has no
// counterpart, as no Windows program starts with rights it must give up.

namespace kudo {

HeldFolder HoldFolder(int fd, std::string path) {
  return HeldFolder{std::make_shared<const UniqueFd>(fd), std::move(path)};
}

std::string ProcessDirectory() { return CurrentFolder(); }

int OpenHomeFolder(HeldFolder* home, WalkFailure* failure) {
  const std::string folder = CurrentFolder();
  if (folder.empty()) {
    failure->osError = static_cast<int>(GetLastError());
    failure->path = ".";
    failure->reason = "the current folder";
    return failure->osError;
  }
  *home = HoldFolder(-1, folder);
  return 0;
}

bool MayFollowLink(uid_t, uid_t, std::optional<uid_t>) { return true; }

int ListHeldFolder(const HeldFolder& folder, std::vector<std::string>* names) {
  return ListFolder(folder.path, names);
}

}  // namespace kudo
