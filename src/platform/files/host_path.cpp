/*
 * Takes host paths apart and joins them as text, and builds on those pieces to make a path
 * absolute and resolved. ResolvedHostPath first asks realpath about the whole path; if that fails,
 * it may try ever shorter leading parts and fold the rest onto the first that resolves. Splitting
 * drops empty components, so a split and rejoined path has no doubled or trailing slashes.
 */
#include "platform/files/host_path.h"

#include <cstdlib>
#include <optional>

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
  // A slash at the very end leaves start equal to the size, which adds nothing and ends the loop.
  // "/a//b" gives "a" and "b": the empty stretches at 0 and 3 fail the test end > start.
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

// Windows resolves host paths its own way (windows/host_path.cpp).
#if !defined(_WIN32)
namespace {

// realpath of `path`, or nullopt.
std::optional<std::string> RealPath(const std::string& path) {
  // Given a null buffer, realpath allocates the result itself, so it has to be freed once copied.
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) return std::nullopt;
  std::string resolved = real;
  std::free(real);
  return resolved;
}

}  // namespace

std::string ResolvedHostPath(std::string_view path, std::string_view from, UnresolvedPath unresolved) {
  std::string absolute;
  if (!path.empty() && path[0] == '/') {
    absolute.append(path);
  } else {
    absolute.append(from.empty() ? std::string_view(".") : from);
    if (!path.empty()) {
      absolute.push_back('/');
      absolute.append(path);
    }
  }
  if (std::optional<std::string> real = RealPath(absolute)) return *real;
  if (unresolved == UnresolvedPath::kAsWritten || absolute[0] != '/') return absolute;

  // The longest leading part that resolves ("/" always does), then the rest.
  const std::vector<std::string> parts = SplitHostPath(absolute);
  // The whole path has already failed, so the first try leaves out one component. With only /a on
  // disk, "/a/b/../c" fails at keep 3 and 2 and resolves at 1; then "b" is added, ".." takes it
  // away and "c" gives /a/c.
  for (std::size_t keep = parts.size(); keep-- > 0;) {
    const std::vector<std::string> head(parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(keep));
    const std::optional<std::string> real = RealPath(JoinedHostPath(head));
    if (!real) continue;
    std::vector<std::string> resolved = SplitHostPath(*real);
    for (std::size_t i = keep; i < parts.size(); ++i) {
      if (parts[i] == "..") {
        if (!resolved.empty()) resolved.pop_back();
      } else if (parts[i] != ".") {
        resolved.push_back(parts[i]);
      }
    }
    return JoinedHostPath(resolved);
  }
  return JoinedHostPath(FoldedHostPath(absolute));  // not even "/" resolves
}

#endif

}  // namespace kudo
