#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kudo {

// Windows host paths. The DOS name rules (dos_path.h), the dry run's save
// folder and the host path helpers (host_path.h) work on paths whose
// folders are separated by "/", which every Windows call takes as well:
// the Windows file layer writes its host paths so ("C:/BBS/KUDO.DAT"),
// in its reports too. Windows builds only.

// `path` with every "\" written as "/", and no "/" at its end unless it is
// all there is.
std::string ForwardSlashed(std::string_view path);

// The absolute form of `path` (GetFullPathNameW: a relative one from the
// process's current folder, "." and ".." folded), "/" separated as
// ForwardSlashed gives it; `path` itself where it has none.
std::string FullHostPath(const std::string& path);

// The process's current folder, "/" separated; empty where it cannot be found.
std::string CurrentFolder();

// The entry names of a folder ("." and ".." left out). Returns 0 or the
// Windows error code.
int ListFolder(const std::string& folder, std::vector<std::string>* names);

// True when `path` names an existing entry of any kind whose last
// component is stored in the case written: Windows finds names in any
// case, and the file layer takes each name as the folder stores it.
bool HostEntryExists(const std::string& path);

}  // namespace kudo
