#pragma once

#include <string>
#include <string_view>

#include "platform/files/folder_walk.h"

namespace kudo {

// The host side of saving a dry run's files into a folder of the sysop's
// choosing.

// True when `path` is `folder` or lies below it (both as ResolvedHostPath
// gives them).
bool HostPathWithin(const std::string& folder, const std::string& path);

// The save folder `path` (as the sysop gave it; a relative one starts at
// the process's current directory), held open: made with mode 0700 when it
// is missing (missing folders above it 0755), else it must be a real folder,
// not a symbolic link, that belongs to the running account and that no
// other account may write (a sticky folder such as /tmp is refused too).
// The folders above it are walked by the FolderWalker's link rule. Returns
// 0 or the errno value, and *why says what failed.
int OpenSaveFolder(const std::string& path, HeldFolder* folder, std::string* why);

// Writes a whole file at the host path `relative` below the held folder,
// making its missing folders (0755). Every step goes through held
// descriptors with O_NOFOLLOW: a symbolic link on the way is refused, never
// followed, and a folder found there is used only when it belongs to the
// running account and no other may write it. The file is always created
// new (O_CREAT | O_EXCL | O_NOFOLLOW): an entry of its name is removed
// first, never emptied or written through. It is left 0644 whatever the
// umask. Returns 0 or the errno value, and *why says what failed.
int SaveFileBelow(const HeldFolder& folder, const std::string& relative, std::string_view bytes,
                  std::string* why);

}  // namespace kudo
