#pragma once

#include <string>
#include <string_view>

namespace kudo {

// The host side of saving a dry run's files into a folder of the sysop's
// choosing.

// An absolute form of a host path (relative ones start at the process's
// current directory), with "." and ".." folded and symbolic links resolved
// as far as the path exists, so that folders compare by what they are.
std::string CanonicalHostPath(std::string_view path);

// True when `path` is `folder` or lies below it (both canonical).
bool HostPathWithin(const std::string& folder, const std::string& path);

// Creates a folder and its missing parents. Returns 0 or the errno.
int MakeHostFolders(const std::string& folder);

// Writes a whole file (created or emptied; a symbolic link in its place is
// not followed), creating its missing folders. Returns 0 or the errno.
int WriteHostFileWhole(const std::string& path, std::string_view bytes);

}  // namespace kudo
