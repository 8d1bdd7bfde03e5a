/*
 * Finishes a replacement by renaming a scratch file over its target, and decides when to write in
 * place instead. The base class's Commit calls the rename, then the folder sync; if the rename or
 * an earlier step fails, the scratch entry is removed. All three work through one held folder
 * descriptor, so a changed path cannot divert them.
 */
#include "platform/files/posix_replacements.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

#include "platform/error_numbers.h"
#include "platform/files/folder_sync.h"
#include "platform/files/os_error.h"

namespace kudo {

namespace {

bool InGroup(gid_t group) {
  if (group == getegid()) return true;
  const int n = getgroups(0, nullptr);
  if (n <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(n));
  // Fails if the list has outgrown `n` since the first call; the group then counts as not ours.
  const int got = getgroups(n, groups.data());
  return got > 0 && std::find(groups.begin(), groups.begin() + got, group) != groups.begin() + got;
}

}  // namespace

FileStatus TemporaryReplacement::RenameOverTheFile() {
  if (renameat(folder_.get(), scratchEntry_.c_str(), folder_.get(), targetEntry_.c_str()) != 0) {
    return PosixFailure(ErrorNumberFromOs(errno), "rename", name_, targetPath_, errno,
                        "renaming " + scratch_->hostPath() + " over it");
  }
  return kNoError;
}

FileStatus TemporaryReplacement::Settle() {
  if (const int error = SyncFolder(folder_.get()); error != 0) {
    return PosixFailure(ErrorNumberFromOs(error), "sync", name_, targetPath_, error,
                        "syncing its folder " + folder_.path);
  }
  return kNoError;
}

void TemporaryReplacement::RemoveScratch() { unlinkat(folder_.get(), scratchEntry_.c_str(), 0); }

bool ReplacedInPlace(const struct stat& st) { return st.st_nlink > 1 || !S_ISREG(st.st_mode); }

int TakeModeAndOwner(int fd, const struct stat& old) {
  if (geteuid() == 0) {
    if (fchown(fd, old.st_uid, old.st_gid) != 0) {
      // A file system that refuses (root squashed over NFS) keeps ours.
    }
  } else if (InGroup(old.st_gid)) {
    // An owner of -1 leaves the owner unchanged.
    if (fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
      // As above: the group stays ours.
    }
  }
  // The mask drops set-id and sticky bits: 04755 becomes 0755.
  return fchmod(fd, old.st_mode & 0777) != 0 ? errno : 0;
}

}  // namespace kudo
