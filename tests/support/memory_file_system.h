#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/file_system.h"
#include "platform/files/overlay_file_system.h"

namespace kudo::test {

// What a host would refuse or write in place, by absolute "/" path: the
// answers a MemoryFileSystem's base gives to MayWrite (each refusal EACCES).
struct HostRights {
  std::set<std::string> inPlace;        // files a replacement writes in place (several names)
  std::set<std::string> readOnlyFiles;  // files that may not be written into
  std::set<std::string> closedFolders;  // folders where no entry may be made or removed
};

namespace detail {

// The host a MemoryFileSystem stands over: folders under "/" and the files
// laid out in them, which it only ever reads. DOS names resolve over its
// entries exactly as on the real file system (ResolveDosPath); opening a
// file gives it read-only, and opening anything else answers as for a
// missing file, a missing folder or a folder, so that the overlay's errors
// agree with the disk's.
class MemoryHost : public FileSystem {
 public:
  MemoryHost(std::string currentDirectory, HostRights rights);
  // Creates the folder and its parents (absolute, "/" separated).
  void Make(const std::string& path);
  // Lays a file out (its folder and parents created as needed), or removes
  // one. Files opened before keep the bytes they had.
  void Put(const std::string& path, std::string bytes);
  void Drop(const std::string& path);
  const std::set<std::string>& all() const { return folders_; }
  const std::map<std::string, std::shared_ptr<const std::string>>& files() const { return files_; }
  const std::string& currentDirectory() const { return currentDirectory_; }

  FileStatus Open(std::string_view name, OpenMode mode, std::unique_ptr<File>* file) override;
  FileStatus Remove(std::string_view name) override;
  FileStatus Rename(std::string_view from, std::string_view to) override;
  FileStatus Resolve(std::string_view name, std::string* hostPath) override;
  // The host's answers as `rights` give them, for the path the name
  // resolves to (and its folder); a name that does not resolve is refused
  // with ENOENT.
  WriteAnswer MayWrite(std::string_view name) override;
  const HostRights& rights() const { return rights_; }

 private:
  // `withFiles`: the folder's files too, not only its folders.
  int ListFolder(const std::string& folder, bool withFiles, std::vector<std::string>* names) const;
  // For a name on a missing folder: the host path it stands for, with the
  // folders that exist matched as the name rules match them, and the first
  // folder on it that does not exist, or that is a file (`notFolder`), as
  // the real walk stops at either.
  void MissingFolder(std::string_view name, std::string* hostPath, std::string* missing, bool* notFolder) const;

  std::string currentDirectory_;
  HostRights rights_;
  std::set<std::string> folders_;
  std::map<std::string, std::shared_ptr<const std::string>> files_;
};

struct MemoryHostHolder {
  MemoryHostHolder(std::string currentDirectory, HostRights rights)
      : host(std::move(currentDirectory), std::move(rights)) {}
  MemoryHost host;
};

}  // namespace detail

// A FileSystem held in memory: the overlay (platform/overlay_file_system.h)
// over a host of folders and files laid out in memory, so a run changes
// the overlay as the dry run does and the host stays as it was laid out.
// DOS names resolve as on the real file system, so case-insensitive
// matching and error numbers agree. Nothing touches the disk, which makes
// whole runs cheap enough to repeat thousands of times.
//
// It also models what would survive a power cut: a file's data as of its
// last Sync, a name (creation, rename, removal) as of its folder's last
// sync. Rename syncs the target's folder, as the real file system does, as
// a step of its own (see SetOperationHook). AfterPowerCut gives what would
// survive; a cut in the middle of a write (SetTearHook) leaves it torn.
// With a capacity, a write that does not fit writes part of its bytes.
//
// Needs no test framework: the fuzz targets use it too.
class MemoryFileSystem : private detail::MemoryHostHolder, public OverlayFileSystem {
 public:
  // `currentDirectory` (absolute, "/" separated) and its parents exist
  // from the start. `rights` stands for the host's answers: files it would
  // write in place, folders and files it would refuse to change.
  explicit MemoryFileSystem(std::string currentDirectory = "/board", HostRights rights = {});
  ~MemoryFileSystem() override;

  FileStatus Open(std::string_view name, OpenMode mode, std::unique_ptr<File>* file) override;
  FileStatus Remove(std::string_view name) override;
  FileStatus Rename(std::string_view from, std::string_view to) override;
  FileStatus Replace(std::string_view name, std::string_view temporaryName,
                     std::unique_ptr<Replacement>* file) override;

  // Host-side helpers on absolute "/" paths, for laying a board out and
  // reading results. Parents are created as needed; a file written here is
  // on stable storage at once. A board is laid out before the file system
  // is used: a file the overlay already holds a change for cannot be laid
  // out or removed beneath it (std::logic_error).
  void MakeFolder(const std::string& path) { host.Make(path); }
  void WriteFile(const std::string& path, std::string bytes);
  void RemoveFile(const std::string& path);
  // A file's bytes as the file system now holds them: the overlay's change,
  // else the host's file.
  std::optional<std::string> ReadFile(const std::string& path) const;
  // Every file's absolute path, in byte order.
  std::vector<std::string> AllFiles() const;
  // Every folder's absolute path, in byte order.
  std::vector<std::string> AllFolders() const;
  const std::string& currentDirectory() const { return host.currentDirectory(); }

  // The files as a power cut would leave them: the names as of each
  // folder's last sync, each with its data as of its last Sync.
  std::map<std::string, std::string> DurableFiles() const;
  // Called after every operation on the file system and its open files
  // (open, read, write, length, sync, close, remove, rename, a rename's
  // folder sync, and a replacement refused before it opens anything), so a
  // test can cut the power after any one of them.
  void SetOperationHook(std::function<void()> hook) { hook_ = std::move(hook); }
  // A new file system holding what a power cut now would leave: the same
  // folders, and the files as DurableFiles gives them.
  std::unique_ptr<MemoryFileSystem> AfterPowerCut() const;
  // Called in the middle of every write of two bytes or more, for a power
  // cut that tears it: after its first byte, after its first half and
  // before its last byte (once for each of these that differ). Each time
  // that much of the write is in the file, the rest of the file as it was,
  // and while the hook runs the file's bytes count as written back to the
  // disk (DurableFiles and AfterPowerCut give them so, under the name the
  // file has on disk), as the system may write data back before any sync.
  // The write then completes.
  void SetTearHook(std::function<void()> hook) { tearHook_ = std::move(hook); }

  // The most bytes the files together may hold; a write beyond it writes
  // what still fits and fails with error 61, as pwrite does on a full
  // disk. Files opened from then on are held to it (a replacement's too:
  // it opens its file through Open).
  void SetCapacity(std::uint64_t bytes) { capacity_ = bytes; }
  // The bytes the files hold together.
  std::uint64_t BytesHeld() const;

  // One file's stable bytes, shared by its names and open handles; `path`
  // is its name now (empty once removed or renamed over).
  struct Stable {
    std::string bytes;
    std::string path;
  };
  void Operated() {
    ++operations_;
    if (hook_) hook_();
  }
  // Takes the file's bytes as they now stand as its stable bytes.
  void Synced(Stable& file) const;
  // Whether a write should be torn (a tear hook is set), and the tear of
  // one: `file`'s bytes as they now stand count as stable while the hook
  // runs.
  bool Tearing() const { return static_cast<bool>(tearHook_); }
  void Tear(const Stable& file);

 private:
  std::string PathOf(std::string_view name);
  void SyncFolder(const std::string& folder);
  // Refuses a host-side change beneath a change of the overlay's.
  void RefuseIfUsed(const std::string& path) const;

  std::map<std::string, std::shared_ptr<Stable>> names_;    // each file by its name now
  std::map<std::string, std::shared_ptr<Stable>> durable_;  // names_ as of each folder's last sync
  std::function<void()> hook_;
  std::function<void()> tearHook_;
  const Stable* torn_ = nullptr;  // the file a write is torn in, while the tear hook runs
  long operations_ = 0;
  std::optional<std::uint64_t> capacity_;
};

}  // namespace kudo::test
