#include "platform/files/host_path.h"

#include "platform/files/windows/windows_paths.h"

namespace kudo {

namespace {

// A path that names its drive ("C:/...") or starts at a drive's root or a
// share ("/...").
bool IsAbsolute(std::string_view path) {
  return (path.size() >= 3 && path[1] == ':' && (path[2] == '/' || path[2] == '\\')) ||
         (!path.empty() && (path[0] == '/' || path[0] == '\\'));
}

}  // namespace

// Windows folds "." and ".." as the text reads (GetFullPathNameW), as its
// own calls take a path; folder links are not resolved, so two names of one
// folder through a junction compare as different folders.
std::string ResolvedHostPath(std::string_view path, std::string_view from, UnresolvedPath) {
  std::string absolute;
  if (IsAbsolute(path)) {
    absolute.append(path);
  } else {
    absolute.append(from.empty() ? std::string_view(".") : from);
    if (!path.empty()) {
      absolute.push_back('/');
      absolute.append(path);
    }
  }
  return FullHostPath(absolute);
}

}  // namespace kudo
