#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kudo {

// Host paths as strings, "/" separated; nothing here touches the disk.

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

}  // namespace kudo
