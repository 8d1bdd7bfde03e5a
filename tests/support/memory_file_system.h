#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace kudo::test {

// A FileSystem held in memory: folders and files under "/", addressed by
// DOS names exactly as the real one (ResolveDosPath over the in-memory
// folders, so case-insensitive matching and error numbers agree). Open
// files share their bytes with the tree, so a file that is renamed over or
// removed while open stays usable, as on POSIX. Nothing touches the disk,
// which makes whole runs cheap enough to repeat thousands of times.
//
// Needs no test framework: the fuzz targets use it too.
class MemoryFileSystem : public FileSystem {
 public:
  // `currentDirectory` (absolute, "/" separated) and its parents exist
  // from the start.
  explicit MemoryFileSystem(std::string currentDirectory = "/board");

  // Host-side helpers on absolute "/" paths, for laying a board out and
  // reading results. Parents are created as needed.
  void MakeFolder(const std::string& path);
  void WriteFile(const std::string& path, std::string bytes);
  void RemoveFile(const std::string& path);
  std::optional<std::string> ReadFile(const std::string& path) const;
  // Every file's absolute path, in byte order.
  std::vector<std::string> AllFiles() const;
  const std::string& currentDirectory() const { return currentDirectory_; }

  // The most bytes all files together may hold; a write beyond it fails
  // with error 61, as on a full disk.
  void SetCapacity(std::uint64_t bytes) { capacity_ = bytes; }

  int Open(std::string_view name, OpenMode mode, std::unique_ptr<File>* file) override;
  int Remove(std::string_view name) override;
  int Rename(std::string_view from, std::string_view to) override;

  // The bytes of one file, shared by the tree and its open handles.
  struct Node {
    std::string bytes;
  };

  // Whether `more` bytes fit beside what the files hold now: 0, or 61.
  // Files opened through this object call it, so they must not outlive it.
  int Reserve(std::uint64_t more) const;

 private:
  int Resolve(std::string_view name, std::string* path) const;
  int ListFolder(const std::string& folder, std::vector<std::string>* names) const;
  // The error for a missing `path`: 53 when its folder exists, else 76.
  int MissingError(const std::string& path) const;

  std::string currentDirectory_;
  std::set<std::string> folders_;
  std::map<std::string, std::shared_ptr<Node>> files_;
  std::uint64_t capacity_ = std::uint64_t{1} << 30;
};

}  // namespace kudo::test
