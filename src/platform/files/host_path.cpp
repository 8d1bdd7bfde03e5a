/*
 * Treats host paths purely as text: one half cuts or joins them at a "/", the other splits a path
 * into components, folds them and builds an absolute path again.
 */
#include "platform/files/host_path.h"

namespace kudo {

std::string ParentOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string ChildPath(const std::string& folder, const std::string& entry) {
  if (entry == ".") return folder;
  std::string path = folder;
  if (path.empty() || path.back() != '/') path += '/';
  path += entry;
  return path;
}

std::vector<std::string> SplitHostPath(std::string_view path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  // However the path ends, the last pass sets start to size() + 1, which ends the loop. "/a//b/"
  // gives "a" and "b".
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) parts.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

std::vector<std::string> FoldedHostPath(std::string_view path) {
  std::vector<std::string> kept;
  for (std::string& part : SplitHostPath(path)) {
    if (part == ".") continue;
    if (part == "..") {
      // "/a/../../b" folds to "b": the second ".." finds nothing left to take away.
      if (!kept.empty()) kept.pop_back();
      continue;
    }
    kept.push_back(std::move(part));
  }
  return kept;
}

std::string JoinedHostPath(const std::vector<std::string>& parts) {
  std::string path;
  for (const std::string& part : parts) path.append("/").append(part);
  return path.empty() ? "/" : path;
}

}  // namespace kudo
