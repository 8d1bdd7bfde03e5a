#pragma once

#include <string>

namespace kudo {

// Host paths as strings, "/" separated; nothing here touches the disk.

// The folder holding `path`: all before its last "/", "/" for an entry of
// the root, and "." for a bare name.
std::string ParentOf(const std::string& path);

// The path of `entry` in `folder`, one "/" between them; `folder` itself
// for the entry ".".
std::string ChildPath(const std::string& folder, const std::string& entry);

}  // namespace kudo
