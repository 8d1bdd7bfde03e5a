#include "support/memory_file_system.h"

#include <cerrno>
#include <utility>

#include "platform/files/dos_path.h"
#include "platform/error_numbers.h"
#include "platform/files/host_path.h"

namespace kudo::test {

namespace detail {

MemoryFolders::MemoryFolders(std::string currentDirectory, HostRights rights)
    : currentDirectory_(std::move(currentDirectory)), rights_(std::move(rights)) {
  folders_.insert("/");
  Make(currentDirectory_);
}

void MemoryFolders::Make(const std::string& path) {
  if (path.empty() || path[0] != '/') return;
  std::string at;
  std::size_t start = 1;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) {
      at.append("/").append(path, start, end - start);
      folders_.insert(at);
    }
    start = end + 1;
  }
}

int MemoryFolders::ListFolder(const std::string& folder, std::vector<std::string>* names) const {
  if (folders_.count(folder) == 0) return ENOENT;  // taken as written
  const std::string prefix = folder == "/" ? folder : folder + "/";
  for (auto it = folders_.lower_bound(prefix);
       it != folders_.end() && it->compare(0, prefix.size(), prefix) == 0; ++it) {
    if (it->size() > prefix.size() && it->find('/', prefix.size()) == std::string::npos) {
      names->push_back(it->substr(prefix.size()));
    }
  }
  return 0;
}

FileStatus MemoryFolders::Resolve(std::string_view name, std::string* hostPath) {
  const DosPathBase base{currentDirectory_, DriveMap{}};
  return ResolveDosPath(
      name, base,
      [this](const std::string& folder, std::vector<std::string>* names) {
        return ListFolder(folder, names);
      },
      hostPath);
}

void MemoryFolders::MissingFolder(std::string_view name, std::string* hostPath, std::string* missing) const {
  missing->clear();
  hostPath->clear();
  DosPathPlan plan;
  if (PlanDosPath(name, DosPathBase{currentDirectory_, DriveMap{}}, &plan) != kNoError) return;
  std::string at = plan.root;
  for (const std::string& part : plan.start) at = ChildPath(at, part);
  for (std::size_t i = 0; i < plan.components.size(); ++i) {
    const std::string& part = plan.components[i];
    std::string next = ChildPath(at, part);
    if (missing->empty() && i + 1 < plan.components.size() && folders_.count(next) == 0) {
      std::vector<std::string> names;
      ListFolder(at, &names);
      if (const std::string* match = MatchDosComponent(names, part)) {
        next = ChildPath(at, *match);
      } else {
        *missing = next;
      }
    }
    at = std::move(next);
  }
  *hostPath = at;
}

FileStatus MemoryFolders::Open(std::string_view name, OpenMode, std::unique_ptr<File>*) {
  std::string path;
  if (const int rc = Resolve(name, &path).number(); rc != kNoError) {
    FileFailure failure{rc, "open", std::string(name), {}, rc == kPathNotFound ? ENOENT : EINVAL, {}};
    if (rc == kPathNotFound) {
      // The real file system names the folder that is missing.
      std::string missing;
      MissingFolder(name, &failure.hostPath, &missing);
      if (!missing.empty()) failure.reason = "the folder " + missing + " does not exist";
    }
    return failure;
  }
  int number = kFileNotFound;
  int error = ENOENT;
  if (folders_.count(path) != 0) {
    number = kPathFileAccessError;
    error = EISDIR;
  } else if (folders_.count(ParentOf(path)) == 0) {
    number = kPathNotFound;
  }
  return FileFailure{number, "open", std::string(name), path, error, {}};
}

WriteAnswer MemoryFolders::MayWrite(std::string_view name) {
  std::string path;
  if (Resolve(name, &path) != kNoError) return WriteAnswer{ENOENT, ENOENT, ENOENT, false};
  WriteAnswer answer;
  answer.intoFile = rights_.readOnlyFiles.count(path) != 0 ? EACCES : 0;
  answer.newEntry = answer.ownEntry = rights_.closedFolders.count(ParentOf(path)) != 0 ? EACCES : 0;
  answer.inPlace = rights_.inPlace.count(path) != 0;
  return answer;
}

// Never called by the overlay, which keeps every change itself.
FileStatus MemoryFolders::Remove(std::string_view) { return kPathFileAccessError; }
FileStatus MemoryFolders::Rename(std::string_view, std::string_view) { return kPathFileAccessError; }

// A file of a MemoryFileSystem with a capacity: a write that would make
// the files hold more than it fails as on a full disk and changes nothing.
class CappedFile final : public File {
 public:
  CappedFile(const MemoryFileSystem& owner, std::uint64_t capacity, std::unique_ptr<File> file,
             std::string name, std::string path)
      : owner_(owner), capacity_(capacity), file_(std::move(file)), name_(std::move(name)),
        path_(std::move(path)) {}

  FileStatus ReadAt(std::int64_t offset, void* buf, std::size_t n, std::size_t* got) override {
    return file_->ReadAt(offset, buf, n, got);
  }
  FileStatus WriteAt(std::int64_t offset, const void* data, std::size_t n) override {
    std::int64_t length = 0;
    if (offset >= 0 && file_->Length(&length) == kNoError) {
      const std::uint64_t end = static_cast<std::uint64_t>(offset) + n;
      const std::uint64_t now = static_cast<std::uint64_t>(length);
      if (end > now && owner_.BytesHeld() + (end - now) > capacity_) {
        return FileFailure{kDiskFull, "write", name_, path_, ENOSPC, {}};
      }
    }
    return file_->WriteAt(offset, data, n);
  }
  FileStatus Length(std::int64_t* length) override { return file_->Length(length); }
  FileStatus Sync() override { return file_->Sync(); }
  FileStatus Close() override { return file_->Close(); }

 private:
  const MemoryFileSystem& owner_;
  std::uint64_t capacity_;
  std::unique_ptr<File> file_;
  std::string name_;
  std::string path_;
};

}  // namespace detail

FileStatus MemoryFileSystem::Open(std::string_view name, OpenMode mode, std::unique_ptr<File>* file) {
  const FileStatus rc = OverlayFileSystem::Open(name, mode, file);
  if (rc != kNoError || !capacity_) return rc;
  std::string path;
  OverlayFileSystem::Resolve(name, &path);
  *file = std::make_unique<detail::CappedFile>(*this, *capacity_, std::move(*file), std::string(name), path);
  return rc;
}

std::uint64_t MemoryFileSystem::BytesHeld() const {
  std::uint64_t held = 0;
  for (const std::string& path : FilePaths()) {
    if (const auto bytes = FileBytes(path)) held += bytes->size();
  }
  return held;
}

MemoryFileSystem::MemoryFileSystem(std::string currentDirectory, HostRights rights)
    : MemoryFoldersHolder(std::move(currentDirectory), std::move(rights)), OverlayFileSystem(folders) {}

void MemoryFileSystem::WriteFile(const std::string& path, std::string bytes) {
  MakeFolder(ParentOf(path));
  PutFile(path, std::move(bytes));
}

std::vector<std::string> MemoryFileSystem::AllFolders() const {
  return {folders.all().begin(), folders.all().end()};
}

std::unique_ptr<MemoryFileSystem> MemoryFileSystem::AfterPowerCut() const {
  auto after = std::make_unique<MemoryFileSystem>(currentDirectory(), folders.rights());
  for (const std::string& folder : AllFolders()) after->MakeFolder(folder);
  for (auto& [path, bytes] : DurableFiles()) after->PutFile(path, std::move(bytes));
  return after;
}

}  // namespace kudo::test
