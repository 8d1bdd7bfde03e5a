#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kudo {

// Host paths as strings, "/" separated; nothing here touches the disk but
// ResolvedHostPath.

// The folder holding `path`: all before its last "/", "/" for an entry of
// the root, and "." for a bare name.
std::string ParentOf(const std::string& path);

// The path of `entry` in `folder`, one "/" between them; `folder` itself
// for the entry ".".
std::string ChildPath(const std::string& folder, const std::string& entry);

// The components of a host path between its "/"s, empty ones left out.
std::vector<std::string> SplitHostPath(std::string_view path);

// The components of a host path with each "." left out and each ".."
// taking away the component before it (none above the root): the path as
// read without looking at the disk.
std::vector<std::string> FoldedHostPath(std::string_view path);

// The absolute path of `parts` ("/" for none).
std::string JoinedHostPath(const std::vector<std::string>& parts);

// What ResolvedHostPath makes of a path that realpath cannot resolve: one
// that does not exist, or that leads through a folder the process may not
// search, a file or a loop of links.
enum class UnresolvedPath {
  // The path as written, only made absolute ("." and ".." kept), so that
  // whoever opens it later goes where the kernel takes that text.
  kAsWritten,
  // Its longest leading part that realpath resolves, and the rest below
  // that with "." and ".." folded as text: the place the path would name
  // once its missing folders were made.
  kBelowResolved,
};

// The host path `path` stands for, so that folders compare by what they
// are: absolute (a relative path starts at `from`, an empty `from` being the
// process's current directory as "."; an empty path is `from` itself) and,
// where realpath resolves it, that: links followed and each ".." taken from
// the folder it stands in, as the kernel and the FolderWalker take it. A
// path that cannot be resolved is given as `unresolved` says.
std::string ResolvedHostPath(std::string_view path, std::string_view from, UnresolvedPath unresolved);

}  // namespace kudo
