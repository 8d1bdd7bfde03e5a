#include "support/memory_file_system.h"

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <utility>

#include "platform/files/dos_path.h"
#include "platform/error_numbers.h"
#include "platform/files/host_path.h"
#include "platform/files/os_error.h"

namespace kudo::test {

namespace detail {

MemoryHost::MemoryHost(std::string currentDirectory, HostRights rights)
    : currentDirectory_(std::move(currentDirectory)), rights_(std::move(rights)) {
  folders_.insert("/");
  Make(currentDirectory_);
}

void MemoryHost::Make(const std::string& path) {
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

void MemoryHost::Put(const std::string& path, std::string bytes) {
  Make(ParentOf(path));
  files_[path] = std::make_shared<const std::string>(std::move(bytes));
}

void MemoryHost::Drop(const std::string& path) { files_.erase(path); }

int MemoryHost::ListFolder(const std::string& folder, bool withFiles, std::vector<std::string>* names) const {
  if (folders_.count(folder) == 0) return ENOENT;  // taken as written
  const std::string prefix = folder == "/" ? folder : folder + "/";
  auto add = [&](const std::string& path) {
    if (path.size() > prefix.size() && path.find('/', prefix.size()) == std::string::npos) {
      names->push_back(path.substr(prefix.size()));
    }
  };
  for (auto it = folders_.lower_bound(prefix); it != folders_.end() && it->compare(0, prefix.size(), prefix) == 0;
       ++it) {
    add(*it);
  }
  if (withFiles) {
    for (auto it = files_.lower_bound(prefix);
         it != files_.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it) {
      add(it->first);
    }
  }
  return 0;
}

FileStatus MemoryHost::Resolve(std::string_view name, std::string* hostPath) {
  const DosPathBase base{currentDirectory_, DriveMap{}};
  std::string path;
  const int rc = ResolveDosPath(
      name, base,
      [this](const std::string& folder, std::vector<std::string>* names) {
        return ListFolder(folder, true, names);
      },
      &path);
  if (rc != kNoError) return rc;
  // A file standing where a folder is named is no folder to go through.
  if (folders_.count(ParentOf(path)) == 0) return kPathNotFound;
  *hostPath = std::move(path);
  return kNoError;
}

void MemoryHost::MissingFolder(std::string_view name, std::string* hostPath, std::string* missing,
                               bool* notFolder) const {
  missing->clear();
  hostPath->clear();
  *notFolder = false;
  DosPathPlan plan;
  if (PlanDosPath(name, DosPathBase{currentDirectory_, DriveMap{}}, &plan) != kNoError) return;
  std::string at = plan.root;
  for (const std::string& part : plan.start) at = ChildPath(at, part);
  for (std::size_t i = 0; i < plan.components.size(); ++i) {
    const std::string& part = plan.components[i];
    std::string next = ChildPath(at, part);
    if (missing->empty() && i + 1 < plan.components.size() && folders_.count(next) == 0) {
      std::vector<std::string> names;
      ListFolder(at, true, &names);
      if (const std::optional<std::string> match = LookUpDosComponent(part, files_.count(next) != 0,
                                                                      [&](std::vector<std::string>* listed) {
                                                                        *listed = names;
                                                                        return 0;
                                                                      })) {
        next = ChildPath(at, *match);
        if (folders_.count(next) == 0) {
          *missing = next;
          *notFolder = true;
        }
      } else {
        *missing = next;
      }
    }
    at = std::move(next);
  }
  *hostPath = at;
}

// A host file opened through MemoryHost: read-only, and failing as the
// overlay's own open files fail.
class HostFile final : public File {
 public:
  HostFile(std::shared_ptr<const std::string> bytes, std::string name, std::string path)
      : bytes_(std::move(bytes)), name_(std::move(name)), path_(std::move(path)) {}

  FileStatus ReadAt(std::int64_t offset, void* buf, std::size_t n, std::size_t* got) override {
    *got = 0;
    if (!bytes_) return Fail(kBadFileNameOrNumber, "read", EBADF);
    if (offset < 0) return Fail(kBadRecordNumber, "read", EINVAL);
    if (static_cast<std::uint64_t>(offset) >= bytes_->size()) return kNoError;
    *got = std::min(n, bytes_->size() - static_cast<std::size_t>(offset));
    std::copy_n(bytes_->data() + offset, *got, static_cast<char*>(buf));
    return kNoError;
  }
  FileStatus WriteAt(std::int64_t offset, const void*, std::size_t) override {
    if (!bytes_) return Fail(kBadFileNameOrNumber, "write", EBADF);
    if (offset < 0) return Fail(kBadRecordNumber, "write", EINVAL);
    return Fail(kDeviceIoError, "write", EBADF);
  }
  FileStatus Length(std::int64_t* length) override {
    if (!bytes_) return Fail(kBadFileNameOrNumber, "length", EBADF);
    *length = static_cast<std::int64_t>(bytes_->size());
    return kNoError;
  }
  FileStatus Sync() override { return bytes_ ? kNoError : Fail(kBadFileNameOrNumber, "sync", EBADF); }
  FileStatus Close() override {
    bytes_.reset();
    return kNoError;
  }

 private:
  FileStatus Fail(int number, const char* operation, int osError) const {
    return FileFailure{number, operation, name_, path_, osError, {}};
  }

  std::shared_ptr<const std::string> bytes_;
  std::string name_;
  std::string path_;
};

FileStatus MemoryHost::Open(std::string_view name, OpenMode, std::unique_ptr<File>* file) {
  std::string path;
  if (const int rc = Resolve(name, &path).number(); rc != kNoError) {
    FileFailure failure{rc, "open", std::string(name), {}, rc == kPathNotFound ? ENOENT : EINVAL, {}};
    if (rc == kPathNotFound) {
      // The real file system names the folder that is missing, or the file
      // that stands where a folder should.
      std::string missing;
      bool notFolder = false;
      MissingFolder(name, &failure.hostPath, &missing, &notFolder);
      if (notFolder) {
        failure.osError = ENOTDIR;
        failure.reason = missing + " is not a folder";
      } else if (!missing.empty()) {
        failure.reason = "the folder " + missing + " does not exist";
      }
    }
    return failure;
  }
  if (const auto it = files_.find(path); it != files_.end()) {
    *file = std::make_unique<HostFile>(it->second, std::string(name), path);
    return kNoError;
  }
  int number = kFileNotFound;
  int error = ENOENT;
  if (folders_.count(path) != 0) {
    number = kPathFileAccessError;
    error = EISDIR;
  }
  return FileFailure{number, "open", std::string(name), path, error, {}};
}

WriteAnswer MemoryHost::MayWrite(std::string_view name) {
  std::string path;
  // The answers are the host's codes (errno on POSIX), as the file system
  // that stands in for this one maps them.
  const int missing = ErrnoForErrorNumber(kPathNotFound);
  const int refused = ErrnoForErrorNumber(kPathFileAccessError);
  if (Resolve(name, &path) != kNoError) return WriteAnswer{missing, missing, missing, false};
  WriteAnswer answer;
  answer.intoFile = rights_.readOnlyFiles.count(path) != 0 ? refused : 0;
  answer.newEntry = answer.ownEntry = rights_.closedFolders.count(ParentOf(path)) != 0 ? refused : 0;
  answer.inPlace = rights_.inPlace.count(path) != 0;
  return answer;
}

// Never called by the overlay, which keeps every change itself.
FileStatus MemoryHost::Remove(std::string_view) { return kPathFileAccessError; }
FileStatus MemoryHost::Rename(std::string_view, std::string_view) { return kPathFileAccessError; }

// An open file of a MemoryFileSystem: each operation counts, a Sync makes
// the bytes stable, with a capacity a write that would make the files hold
// more writes what fits and fails as on a full disk, and a write may be
// torn by a power cut in its middle.
class HeldFile final : public File {
 public:
  HeldFile(MemoryFileSystem& owner, std::unique_ptr<File> file, std::shared_ptr<MemoryFileSystem::Stable> stable,
           std::optional<std::uint64_t> capacity, std::string name)
      : owner_(owner), file_(std::move(file)), stable_(std::move(stable)), capacity_(capacity),
        name_(std::move(name)) {}

  FileStatus ReadAt(std::int64_t offset, void* buf, std::size_t n, std::size_t* got) override {
    return Done(file_->ReadAt(offset, buf, n, got));
  }
  FileStatus WriteAt(std::int64_t offset, const void* data, std::size_t n) override {
    std::int64_t length = 0;
    if (capacity_ && offset >= 0 && file_->Length(&length) == kNoError) {
      const std::uint64_t end = static_cast<std::uint64_t>(offset) + n;
      const std::uint64_t now = static_cast<std::uint64_t>(length);
      const std::uint64_t held = owner_.BytesHeld();
      if (end > now && held + (end - now) > *capacity_) {
        // What still fits goes in, as a short pwrite, then the disk is full.
        const std::uint64_t room = *capacity_ > held ? *capacity_ - held : 0;
        const std::uint64_t start = static_cast<std::uint64_t>(offset);
        const std::uint64_t fits = now + room > start ? now + room - start : 0;
        if (fits > 0) {
          if (const FileStatus rc = file_->WriteAt(offset, data, static_cast<std::size_t>(fits)); rc != kNoError) {
            return Done(rc);
          }
        }
        return Done(FileFailure{kDiskFull, "write", name_, stable_->path, ENOSPC, {}});
      }
    }
    if (owner_.Tearing() && n >= 2 && offset >= 0) {
      // Torn after its first byte, its first half and all but its last byte.
      const char* bytes = static_cast<const char*>(data);
      std::size_t done = 0;
      for (const std::size_t tear : {std::size_t{1}, n / 2, n - 1}) {
        if (tear <= done) continue;
        const FileStatus rc = file_->WriteAt(offset + static_cast<std::int64_t>(done), bytes + done, tear - done);
        if (rc != kNoError) return Done(rc);
        done = tear;
        owner_.Tear(*stable_);
      }
      return Done(file_->WriteAt(offset + static_cast<std::int64_t>(done), bytes + done, n - done));
    }
    return Done(file_->WriteAt(offset, data, n));
  }
  FileStatus Length(std::int64_t* length) override { return Done(file_->Length(length)); }
  FileStatus Sync() override {
    const FileStatus rc = file_->Sync();
    if (rc == kNoError) owner_.Synced(*stable_);
    return Done(rc);
  }
  FileStatus Close() override { return Done(file_->Close()); }

 private:
  // The argument is evaluated before the call, so the operation has taken effect by the time the
  // owner is told of it.
  FileStatus Done(FileStatus rc) {
    owner_.Operated();
    return rc;
  }

  // The file system must outlive its open files, which report to it on each operation.
  MemoryFileSystem& owner_;
  std::unique_ptr<File> file_;
  // Shared with the owner's maps, so the record lives on when the file is removed or renamed while
  // open; its path then tells where the file is now, or is empty.
  std::shared_ptr<MemoryFileSystem::Stable> stable_;
  std::optional<std::uint64_t> capacity_;
  std::string name_;
};

}  // namespace detail

MemoryFileSystem::MemoryFileSystem(std::string currentDirectory, HostRights rights)
    : MemoryHostHolder(std::move(currentDirectory), std::move(rights)), OverlayFileSystem(host) {}

MemoryFileSystem::~MemoryFileSystem() = default;

std::string MemoryFileSystem::PathOf(std::string_view name) {
  std::string path;
  if (OverlayFileSystem::Resolve(name, &path) != kNoError) path.clear();
  return path;
}

FileStatus MemoryFileSystem::Open(std::string_view name, OpenMode mode, std::unique_ptr<File>* file) {
  const FileStatus rc = OverlayFileSystem::Open(name, mode, file);
  if (rc == kNoError) {
    const std::string path = PathOf(name);
    std::shared_ptr<Stable> stable;
    if (const auto it = names_.find(path); it != names_.end()) {
      stable = it->second;
    } else if (mode == OpenMode::kBinaryRead) {
      // A missing board file read as empty: no name is made for it.
      stable = std::make_shared<Stable>();
    } else {
      stable = names_[path] = std::make_shared<Stable>(Stable{{}, path});
    }
    *file = std::make_unique<detail::HeldFile>(*this, std::move(*file), stable, capacity_, std::string(name));
  }
  Operated();
  return rc;
}

FileStatus MemoryFileSystem::Remove(std::string_view name) {
  const std::string path = PathOf(name);
  const FileStatus rc = OverlayFileSystem::Remove(name);
  if (rc == kNoError) {
    // An open handle may still sync the removed file; the empty path makes Synced ignore that.
    // durable_ is left alone, so the file comes back after a power cut until its folder is synced.
    if (const auto it = names_.find(path); it != names_.end()) {
      it->second->path.clear();
      names_.erase(it);
    }
  }
  Operated();
  return rc;
}

FileStatus MemoryFileSystem::Rename(std::string_view from, std::string_view to) {
  const std::string fromPath = PathOf(from);
  const std::string toPath = PathOf(to);
  const FileStatus rc = OverlayFileSystem::Rename(from, to);
  // A rename onto itself must not get further: the code below would treat the file as replaced by
  // itself and sync its folder.
  const bool moved = rc == kNoError && fromPath != toPath;
  if (moved) {
    std::shared_ptr<Stable> stable;
    if (const auto it = names_.find(fromPath); it != names_.end()) {
      stable = it->second;
      names_.erase(it);
    } else {
      stable = std::make_shared<Stable>();
    }
    // The replaced file's record loses its path, so a late sync through an old handle cannot store
    // the new file's bytes in it. The moved record takes the new path, and open handles follow it.
    if (const auto it = names_.find(toPath); it != names_.end()) it->second->path.clear();
    stable->path = toPath;
    names_[toPath] = stable;
  }
  // At this point durable_ still has the old entries, so a power cut between the two steps brings
  // back the file that was replaced, with its last synced bytes.
  Operated();
  // The rename is made durable by syncing its folder, a step of its own.
  if (moved) {
    // Only the target's folder is synced. After a move from another folder, the old name stays
    // durable as well until that folder is synced.
    SyncFolder(ParentOf(toPath));
    Operated();
  }
  return rc;
}

FileStatus MemoryFileSystem::Replace(std::string_view name, std::string_view temporaryName,
                                     std::unique_ptr<Replacement>* file) {
  const long before = operations_;
  const FileStatus rc = OverlayFileSystem::Replace(name, temporaryName, file);
  // A replacement refused before it opens a file is an operation too.
  if (operations_ == before) Operated();
  return rc;
}

void MemoryFileSystem::Synced(Stable& file) const {
  if (file.path.empty()) return;
  if (const auto bytes = ReadFile(file.path)) file.bytes = *bytes;
}

void MemoryFileSystem::SyncFolder(const std::string& folder) {
  auto inFolder = [&](const std::string& path) { return ParentOf(path) == folder; };
  // The folder's old entries are dropped before the present ones are put in, so removals become
  // durable along with additions. Files in its subfolders are not touched, and the bytes remain
  // those of each file's last sync.
  for (auto it = durable_.begin(); it != durable_.end();) {
    it = inFolder(it->first) ? durable_.erase(it) : std::next(it);
  }
  for (const auto& [path, stable] : names_) {
    if (inFolder(path)) durable_[path] = stable;
  }
}

void MemoryFileSystem::Tear(const Stable& file) {
  torn_ = &file;
  tearHook_();
  torn_ = nullptr;
}

std::map<std::string, std::string> MemoryFileSystem::DurableFiles() const {
  std::map<std::string, std::string> files;
  for (const auto& [path, stable] : durable_) {
    std::optional<std::string> now;
    if (stable.get() == torn_ && !stable->path.empty()) now = ReadFile(stable->path);
    files[path] = now ? *now : stable->bytes;
  }
  return files;
}

std::optional<std::string> MemoryFileSystem::ReadFile(const std::string& path) const {
  if (const std::string* bytes = WrittenBytes(path)) return *bytes;
  if (Deleted(path)) return std::nullopt;
  const auto it = host.files().find(path);
  if (it == host.files().end()) return std::nullopt;
  return *it->second;
}

std::vector<std::string> MemoryFileSystem::AllFiles() const {
  std::set<std::string> paths;
  for (const auto& [path, bytes] : host.files()) paths.insert(path);
  for (const std::string& path : DeletedFiles()) paths.erase(path);
  for (const WrittenFile& file : WrittenFiles()) paths.insert(file.hostPath);
  return {paths.begin(), paths.end()};
}

std::uint64_t MemoryFileSystem::BytesHeld() const {
  std::map<std::string, std::uint64_t> sizes;
  for (const auto& [path, bytes] : host.files()) sizes[path] = bytes->size();
  for (const std::string& path : DeletedFiles()) sizes.erase(path);
  for (const WrittenFile& file : WrittenFiles()) sizes[file.hostPath] = file.bytes.size();
  std::uint64_t held = 0;
  for (const auto& [path, size] : sizes) held += size;
  return held;
}

void MemoryFileSystem::RefuseIfUsed(const std::string& path) const {
  if (NamesUsed().count(path) != 0) {
    throw std::logic_error("the memory file system has already been used on " + path);
  }
}

void MemoryFileSystem::WriteFile(const std::string& path, std::string bytes) {
  RefuseIfUsed(path);
  auto stable = std::make_shared<Stable>(Stable{bytes, path});
  if (const auto it = names_.find(path); it != names_.end()) it->second->path.clear();
  names_[path] = stable;
  durable_[path] = stable;
  host.Put(path, std::move(bytes));
}

void MemoryFileSystem::RemoveFile(const std::string& path) {
  RefuseIfUsed(path);
  if (const auto it = names_.find(path); it != names_.end()) {
    it->second->path.clear();
    names_.erase(it);
  }
  durable_.erase(path);
  host.Drop(path);
}

std::vector<std::string> MemoryFileSystem::AllFolders() const {
  return {host.all().begin(), host.all().end()};
}

std::unique_ptr<MemoryFileSystem> MemoryFileSystem::AfterPowerCut() const {
  auto after = std::make_unique<MemoryFileSystem>(currentDirectory(), host.rights());
  for (const std::string& folder : AllFolders()) after->MakeFolder(folder);
  for (auto& [path, bytes] : DurableFiles()) after->WriteFile(path, std::move(bytes));
  return after;
}

}  // namespace kudo::test
