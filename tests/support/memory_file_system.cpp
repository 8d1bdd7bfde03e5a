#include "support/memory_file_system.h"

#include <algorithm>
#include <utility>

#include "platform/dos_path.h"
#include "platform/error_numbers.h"

namespace kudo::test {

namespace {

std::string ParentOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return path.substr(0, slash);
}

// An open file. Reading needs a read mode and writing a write mode; the
// real file system reports the wrong one as a bad descriptor (error 57).
class MemoryFile : public File {
 public:
  MemoryFile(const MemoryFileSystem& owner, std::shared_ptr<MemoryFileSystem::Node> node,
             bool readable, bool writable)
      : owner_(owner), node_(std::move(node)), readable_(readable), writable_(writable) {}

  int ReadAt(std::int64_t offset, void* buf, std::size_t n, std::size_t* got) override {
    *got = 0;
    if (!node_) return kBadFileNameOrNumber;
    if (offset < 0) return kBadRecordNumber;
    if (!readable_) return kDeviceIoError;
    const std::string& bytes = node_->bytes;
    if (static_cast<std::uint64_t>(offset) >= bytes.size()) return kNoError;
    *got = std::min(n, bytes.size() - static_cast<std::size_t>(offset));
    std::copy_n(bytes.data() + offset, *got, static_cast<char*>(buf));
    return kNoError;
  }

  int WriteAt(std::int64_t offset, const void* data, std::size_t n) override {
    if (!node_) return kBadFileNameOrNumber;
    if (offset < 0) return kBadRecordNumber;
    if (!writable_) return kDeviceIoError;
    std::string& bytes = node_->bytes;
    const std::uint64_t end = static_cast<std::uint64_t>(offset) + n;
    if (end > bytes.size()) {
      if (const int rc = owner_.Reserve(end - bytes.size()); rc != kNoError) return rc;
      bytes.resize(static_cast<std::size_t>(end), '\0');  // a gap reads as zeros
    }
    std::copy_n(static_cast<const char*>(data), n, bytes.data() + offset);
    return kNoError;
  }

  int Length(std::int64_t* length) override {
    if (!node_) return kBadFileNameOrNumber;
    *length = static_cast<std::int64_t>(node_->bytes.size());
    return kNoError;
  }

  int Sync() override { return node_ ? kNoError : kBadFileNameOrNumber; }

  int Close() override {
    node_.reset();
    return kNoError;
  }

 private:
  const MemoryFileSystem& owner_;
  std::shared_ptr<MemoryFileSystem::Node> node_;
  bool readable_;
  bool writable_;
};

}  // namespace

MemoryFileSystem::MemoryFileSystem(std::string currentDirectory)
    : currentDirectory_(std::move(currentDirectory)) {
  folders_.insert("/");
  MakeFolder(currentDirectory_);
}

void MemoryFileSystem::MakeFolder(const std::string& path) {
  if (path.empty() || path[0] != '/') return;
  std::string at;
  std::size_t start = 1;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) {
      at += "/" + path.substr(start, end - start);
      folders_.insert(at);
    }
    start = end + 1;
  }
}

void MemoryFileSystem::WriteFile(const std::string& path, std::string bytes) {
  MakeFolder(ParentOf(path));
  auto node = std::make_shared<Node>();
  node->bytes = std::move(bytes);
  files_[path] = std::move(node);
}

void MemoryFileSystem::RemoveFile(const std::string& path) { files_.erase(path); }

std::optional<std::string> MemoryFileSystem::ReadFile(const std::string& path) const {
  const auto it = files_.find(path);
  if (it == files_.end()) return std::nullopt;
  return it->second->bytes;
}

std::vector<std::string> MemoryFileSystem::AllFiles() const {
  std::vector<std::string> paths;
  paths.reserve(files_.size());
  for (const auto& [path, node] : files_) paths.push_back(path);
  return paths;
}

int MemoryFileSystem::Reserve(std::uint64_t more) const {
  std::uint64_t used = 0;
  for (const auto& [path, node] : files_) used += node->bytes.size();
  return used + more > capacity_ ? kDiskFull : kNoError;
}

int MemoryFileSystem::ListFolder(const std::string& folder, std::vector<std::string>* names) const {
  if (folders_.count(folder) == 0) return 2;  // ENOENT: taken as written
  const std::string prefix = folder == "/" ? folder : folder + "/";
  // The entries directly inside: the prefix, then a name without "/".
  auto inside = [&](const std::string& path) {
    return path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0 &&
           path.find('/', prefix.size()) == std::string::npos;
  };
  for (auto it = folders_.lower_bound(prefix); it != folders_.end() && it->compare(0, prefix.size(), prefix) == 0; ++it) {
    if (inside(*it)) names->push_back(it->substr(prefix.size()));
  }
  for (auto it = files_.lower_bound(prefix); it != files_.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it) {
    if (inside(it->first)) names->push_back(it->first.substr(prefix.size()));
  }
  return 0;
}

int MemoryFileSystem::Resolve(std::string_view name, std::string* path) const {
  const DosPathBase base{currentDirectory_, DriveMap{}};
  return ResolveDosPath(
      name, base,
      [this](const std::string& folder, std::vector<std::string>* names) {
        return ListFolder(folder, names);
      },
      path);
}

int MemoryFileSystem::MissingError(const std::string& path) const {
  return folders_.count(ParentOf(path)) != 0 ? kFileNotFound : kPathNotFound;
}

int MemoryFileSystem::Open(std::string_view name, OpenMode mode, std::unique_ptr<File>* file) {
  // One process holds the memory: nothing else can hold the lock.
  if (mode == OpenMode::kLockedOutput) mode = OpenMode::kOutput;
  std::string path;
  if (const int rc = Resolve(name, &path); rc != kNoError) return rc;
  if (folders_.count(path) != 0) return kPathFileAccessError;
  if (folders_.count(ParentOf(path)) == 0) return kPathNotFound;

  auto it = files_.find(path);
  if (it == files_.end()) {
    if (mode == OpenMode::kTextRead) return kFileNotFound;
    it = files_.emplace(path, std::make_shared<Node>()).first;
  } else if (mode == OpenMode::kOutput) {
    it->second->bytes.clear();
  }
  const bool readable = mode != OpenMode::kOutput;
  const bool writable = mode == OpenMode::kBinaryReadWrite || mode == OpenMode::kOutput;
  *file = std::make_unique<MemoryFile>(*this, it->second, readable, writable);
  return kNoError;
}

int MemoryFileSystem::Remove(std::string_view name) {
  std::string path;
  if (const int rc = Resolve(name, &path); rc != kNoError) return rc;
  if (folders_.count(path) != 0) return kPathFileAccessError;
  if (files_.erase(path) == 0) return MissingError(path);
  return kNoError;
}

int MemoryFileSystem::Rename(std::string_view from, std::string_view to) {
  std::string fromPath;
  std::string toPath;
  if (const int rc = Resolve(from, &fromPath); rc != kNoError) return rc;
  if (const int rc = Resolve(to, &toPath); rc != kNoError) return rc;
  const auto it = files_.find(fromPath);
  if (it == files_.end()) return MissingError(fromPath);
  if (folders_.count(toPath) != 0) return kPathFileAccessError;
  if (folders_.count(ParentOf(toPath)) == 0) return kPathNotFound;
  if (fromPath == toPath) return kNoError;
  std::shared_ptr<Node> node = it->second;
  files_.erase(it);
  files_[toPath] = std::move(node);
  return kNoError;
}

}  // namespace kudo::test
