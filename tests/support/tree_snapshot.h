#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "support/test_env.h"

namespace kudo::test {

// One entry of a folder tree: a file's bytes (empty for a folder), its
// modification time in nanoseconds and its mode.
struct TreeEntry {
  std::string bytes;
  std::int64_t mtime = 0;
  unsigned mode = 0;
  bool operator==(const TreeEntry&) const = default;
};

// Every file and folder below `folder` (the folder itself as ""), by
// relative path: what a run that must change nothing must leave as it
// found. A folder's time moves when an entry is created or removed in it.
inline std::map<std::string, TreeEntry> SnapshotTree(const std::string& folder) {
  std::map<std::string, TreeEntry> tree;
  auto add = [&](const std::filesystem::path& path, const std::string& relative) {
    TreeEntry entry;
#if defined(_WIN32)
    // Windows has no lstat: its file times and attributes through the library.
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::symlink_status(path, ec);
    if (ec) return;
    entry.mtime = static_cast<std::int64_t>(std::filesystem::last_write_time(path, ec).time_since_epoch().count());
    entry.mode = static_cast<unsigned>(status.permissions()) | (static_cast<unsigned>(status.type()) << 16);
    if (status.type() == std::filesystem::file_type::regular) entry.bytes = ReadHostFile(path.string());
#else
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return;
    entry.mtime = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    entry.mode = st.st_mode;
    if (S_ISREG(st.st_mode)) entry.bytes = ReadHostFile(path.string());
#endif
    tree[relative] = std::move(entry);
  };
  add(folder, "");
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    add(entry.path(), std::filesystem::relative(entry.path(), folder).generic_string());
  }
  return tree;
}

// Every file below `folder`, by relative path, with its bytes; none when
// the folder is missing.
inline std::map<std::string, std::string> FilesBelow(const std::string& folder) {
  std::map<std::string, std::string> files;
  if (!std::filesystem::exists(folder)) return files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) {
      files[std::filesystem::relative(entry.path(), folder).generic_string()] = ReadHostFile(entry.path().string());
    }
  }
  return files;
}

}  // namespace kudo::test
