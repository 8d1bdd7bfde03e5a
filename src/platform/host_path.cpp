/*
 * Works on the text alone, so ".." and links stay unresolved.
 */
#include "platform/host_path.h"

namespace kudo {

std::string ParentOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  // "/a/b" gives "/a", and so does "/a/", since a trailing slash counts.
  return path.substr(0, slash);
}

std::string ChildPath(const std::string& folder, const std::string& entry) {
  if (entry == ".") return folder;
  std::string path = folder;
  if (path.empty() || path.back() != '/') path += '/';
  path += entry;
  return path;
}

}  // namespace kudo
