/*
 * Lays files held in memory over a base file system: what is written, removed or renamed is kept
 * in entries_, and the base itself is only opened with kTextRead. An entry, keyed by host path,
 * has either a node with the file's contents or a null node, a whiteout that hides the base's
 * file. Operations resolve the name against both layers, then consult the entry, then the base. A
 * node may begin as an open base file, which LoadBase turns into bytes before the first change.
 * The base's MayWrite is asked so that refusals come out as on the host.
 */
#include "platform/files/overlay_file_system.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <utility>

#include "platform/files/dos_path.h"
#include "platform/error_numbers.h"
#include "platform/files/host_path.h"
#include "platform/files/memory_file.h"
#include "platform/files/in_place_replacement.h"
#include "platform/files/os_error.h"

namespace kudo {

namespace {

using Node = OverlayFileSystem::Node;

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// An open file of the overlay. Reading needs a read mode and writing a
// write mode; the wrong one fails as a bad descriptor does on POSIX.
class OverlayFile final : public File {
 public:
  // The node is shared with entries_ and with other handles on the same file, so a write through
  // one shows in the others, and an open handle keeps its contents after the entry is removed. The
  // owner is held by reference and must outlive the handle.
  OverlayFile(OverlayFileSystem& owner, std::shared_ptr<Node> node, std::string name,
              std::string path, bool readable, bool writable)
      : owner_(owner),
        node_(std::move(node)),
        name_(std::move(name)),
        path_(std::move(path)),
        readable_(readable),
        writable_(writable) {}

  FileStatus ReadAt(std::int64_t offset, void* buf, std::size_t n, std::size_t* got) override {
    *got = 0;
    return Read(offset, buf, n, got);
  }
  FileStatus WriteAt(std::int64_t offset, const void* data, std::size_t n) override {
    return Write(offset, data, n);
  }
  FileStatus Length(std::int64_t* length) override {
    FileStatus rc = kNoError;
    if (!node_) {
      rc = owner_.Fail(kBadFileNameOrNumber, "length", name_, path_, EBADF);
    } else if (node_->base) {
      if (const FileStatus error = node_->base->Length(length); error != kNoError) {
        rc = owner_.FailFromBase(error, "length", name_, path_);
      }
    } else {
      *length = static_cast<std::int64_t>(node_->bytes.size());
    }
    return rc;
  }
  // Nothing outside sees the overlay's bytes, so they are as stable as they
  // get at once.
  FileStatus Sync() override {
    return node_ ? kNoError : owner_.Fail(kBadFileNameOrNumber, "sync", name_, path_, EBADF);
  }
  FileStatus Close() override {
    // A null node is the closed state, which the other methods test first. Closing twice succeeds.
    node_.reset();
    return kNoError;
  }

 private:
  // A closed handle is reported before a bad offset, and a bad offset before the wrong mode.
  // ReadAt has already set *got to 0, so the failing paths need not.
  FileStatus Read(std::int64_t offset, void* buf, std::size_t n, std::size_t* got) {
    if (!node_) return owner_.Fail(kBadFileNameOrNumber, "read", name_, path_, EBADF);
    if (offset < 0) return owner_.Fail(kBadRecordNumber, "read", name_, path_, EINVAL);
    if (!readable_) return owner_.Fail(kDeviceIoError, "read", name_, path_, EBADF);
    if (node_->base) {
      const FileStatus error = node_->base->ReadAt(offset, buf, n, got);
      return error == kNoError ? kNoError : owner_.FailFromBase(error, "read", name_, path_);
    }
    const std::string& bytes = node_->bytes;
    // Reading at or past the end succeeds with nothing got. With 10 bytes held, a read of 8 at
    // offset 6 gets 4.
    if (static_cast<std::uint64_t>(offset) >= bytes.size()) return kNoError;
    *got = std::min(n, bytes.size() - static_cast<std::size_t>(offset));
    std::copy_n(bytes.data() + offset, *got, static_cast<char*>(buf));
    return kNoError;
  }

  FileStatus Write(std::int64_t offset, const void* data, std::size_t n) {
    if (!node_) return owner_.Fail(kBadFileNameOrNumber, "write", name_, path_, EBADF);
    if (offset < 0) return owner_.Fail(kBadRecordNumber, "write", name_, path_, EINVAL);
    if (!writable_) return owner_.Fail(kDeviceIoError, "write", name_, path_, EBADF);
    // The base's contents must be in memory before any byte changes, or the part not overwritten
    // would be lost. A failure here is named "read" because it is reading the base that failed.
    if (const FileStatus error = OverlayFileSystem::LoadBase(*node_); error != kNoError) {
      return owner_.FailFromBase(error, "read", name_, path_);
    }
    std::string& bytes = node_->bytes;
    const std::uint64_t end = static_cast<std::uint64_t>(offset) + n;
    // With 3 bytes held, writing 2 at offset 5 makes the size 7, bytes 3 and 4 being the gap.
    if (end > bytes.size()) bytes.resize(static_cast<std::size_t>(end), '\0');  // a gap reads as zeros
    std::copy_n(static_cast<const char*>(data), n, bytes.data() + offset);
    // WrittenFiles and WrittenBytes report only nodes with this mark, so a file merely opened for
    // writing does not count as written.
    node_->written = true;
    return kNoError;
  }

  OverlayFileSystem& owner_;
  std::shared_ptr<Node> node_;
  std::string name_;
  std::string path_;
  bool readable_;
  bool writable_;
};

// A replacement written straight into the file, as the host writes a file
// with several names or one in a folder that takes no scratch file: each
// write changes the file, and Commit cuts it to the end of what was
// written and syncs it.
class InPlaceReplacement final : public WrittenInPlace<File> {
 public:
  // The node is kept beside the handle because CutTo shortens its bytes directly.
  InPlaceReplacement(std::unique_ptr<File> file, std::shared_ptr<Node> node)
      : WrittenInPlace(std::move(file)), node_(std::move(node)) {}

 private:
  FileStatus CutTo(std::int64_t end) override {
    // A base file not yet written is still in the base: cut its bytes.
    if (const FileStatus rc = OverlayFileSystem::LoadBase(*node_); rc != kNoError) return rc;
    // With 100 bytes in the old file and 40 written, Commit passes 40 and the last 60 go. If
    // nothing was written, `end` is 0 and the file becomes empty.
    if (node_->bytes.size() > static_cast<std::size_t>(end)) {
      node_->bytes.resize(static_cast<std::size_t>(end));
      node_->written = true;
    }
    return kNoError;
  }

  std::shared_ptr<Node> node_;
};

// A base file opened read-only through the overlay.
class PassedFile final : public File {
 public:
  // Each call goes straight to the base's file; only failures are reworked, so that they carry the
  // name and path the overlay was asked for.
  PassedFile(OverlayFileSystem& owner, std::unique_ptr<File> base, std::string name, std::string path)
      : owner_(owner), base_(std::move(base)), name_(std::move(name)), path_(std::move(path)) {}

  FileStatus ReadAt(std::int64_t offset, void* buf, std::size_t n, std::size_t* got) override {
    return Done(base_->ReadAt(offset, buf, n, got), "read");
  }
  FileStatus WriteAt(std::int64_t offset, const void* data, std::size_t n) override {
    return Done(base_->WriteAt(offset, data, n), "write");
  }
  FileStatus Length(std::int64_t* length) override { return Done(base_->Length(length), "length"); }
  FileStatus Sync() override { return Done(base_->Sync(), "sync"); }
  FileStatus Close() override { return Done(base_->Close(), "close"); }

 private:
  FileStatus Done(const FileStatus& rc, const char* operation) {
    return rc == kNoError ? rc : owner_.FailFromBase(rc, operation, name_, path_);
  }

  OverlayFileSystem& owner_;
  std::unique_ptr<File> base_;
  std::string name_;
  std::string path_;
};

}  // namespace

OverlayFileSystem::OverlayFileSystem(FileSystem& base) : base_(base) {}

OverlayFileSystem::~OverlayFileSystem() = default;

// For failures the overlay finds itself, with no base status behind them; the caller supplies the
// OS code to report.
FileStatus OverlayFileSystem::Fail(int number, const char* operation, std::string_view name,
                                   const std::string& hostPath, int osError) {
  return FileFailure{number, operation, std::string(name), hostPath, osError, {}};
}

// Keeps the base's own cause where there is one, with its OS code and host path; otherwise the OS
// code is derived from the error number. The operation and name are replaced either way, while
// `hostPath` only fills in for an empty one.
FileStatus OverlayFileSystem::FailFromBase(const FileStatus& base, const char* operation, std::string_view name,
                                           const std::string& hostPath) {
  const int number = base.number();
  FileFailure failure = base.cause() != nullptr
                            ? *base.cause()
                            : FileFailure{number, {}, {}, hostPath, ErrnoForErrorNumber(number), {}};
  failure.operation = operation;
  failure.name = std::string(name);
  if (failure.hostPath.empty()) failure.hostPath = hostPath;
  return failure;
}

// True only for an entry with a null node; a path without an entry is left to the base.
bool OverlayFileSystem::Whited(const std::string& path) const {
  const auto it = entries_.find(path);
  return it != entries_.end() && !it->second.node;
}

// Tests for a base file by opening it, handing over the open file if the caller wants it and
// closing it if `file` is null. The mode matters: as in Open below, kBinaryRead gives an empty
// file for a missing one and could not tell the two apart.
FileStatus OverlayFileSystem::Probe(std::string_view name, std::unique_ptr<File>* file) {
  std::unique_ptr<File> opened;
  const FileStatus rc = base_.Open(name, OpenMode::kTextRead, &opened);
  if (rc == kNoError) {
    if (file != nullptr) {
      *file = std::move(opened);
    } else {
      opened->Close();
    }
  }
  return rc;
}

FileStatus OverlayFileSystem::ResolveEntry(std::string_view name, Resolved* resolved, const char* operation) {
  const FileStatus rc = ResolveName(name, resolved);
  if (rc != kNoError) {
    // Resolving gives no cause: the base's own open of the name does, with
    // the host path and the reason, as the real run would report them.
    const FileStatus probed = Probe(name, nullptr);
    // The probe's failure is used only if its number agrees with that of the failed resolve;
    // otherwise it tells of something else, or the probe even succeeded.
    return FailFromBase(probed == rc.number() ? probed : rc, operation, name, {});
  }
  names_.emplace(resolved->path, std::string(name));
  return kNoError;
}

// Chooses between the path the base resolves and the overlay's best match in the same folder. The
// spelling as written wins in either layer; failing that, the first path in byte order does.
// resolved->base tells the callers whether opening this name in the base can lead to the chosen
// path.
FileStatus OverlayFileSystem::ResolveName(std::string_view name, Resolved* resolved) {
  std::string basePath;
  if (const FileStatus rc = base_.Resolve(name, &basePath); rc != kNoError) return rc;
  resolved->path = basePath;
  resolved->base = true;
  const DosName split = SplitDosName(name);
  // Names that end in a separator, "." or ".." stand for folders, and the overlay holds only
  // files, so the base's answer is final.
  if (split.endsInSeparator || split.components.empty()) return kNoError;
  const std::string& written = split.components.back();
  if (written == "." || written == "..") return kNoError;

  const std::string folder = ParentOf(basePath);
  const std::string baseName = BaseName(basePath);
  const std::string asWritten = ChildPath(folder, written);
  // The overlay's files in the folder, matched by the name rules: the name
  // as written, else the first in byte order in another case.
  const auto held = entries_.find(asWritten);
  const std::optional<std::string> match = LookUpDosComponent(
      written, held != entries_.end() && held->second.node, [&](std::vector<std::string>* names) {
        // The root already ends in a slash; a second one would match no key.
        const std::string prefix = folder == "/" ? folder : folder + "/";
        // Keys are sorted, so those sharing the prefix lie together. For folder "/g", "/g/A.DAT"
        // is taken, "/g/sub/B.DAT" is passed over for its further slash, and "/gx" ends the loop.
        for (auto it = entries_.lower_bound(prefix);
             it != entries_.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it) {
          if (it->second.node && it->first.find('/', prefix.size()) == std::string::npos) {
            names->push_back(it->first.substr(prefix.size()));
          }
        }
        return 0;
      });
  if (match && *match == written) {
    resolved->path = asWritten;
    // If the base resolved the name to another case, opening it there would reach a different
    // file, so the base is ruled out.
    resolved->base = asWritten == basePath;
    return kNoError;
  }
  const std::optional<std::string> best = match ? std::optional<std::string>(ChildPath(folder, *match)) : std::nullopt;
  if (baseName == written && !Whited(asWritten)) {
    // The base resolves the name as written: it holds it, or matches nothing.
    if (!best) return kNoError;
    // Only opening the name tells the two cases apart. For "A.DAT" with "a.dat" in the overlay, a
    // base that really holds A.DAT keeps the name, and one that does not leaves it to a.dat. An
    // error other than a missing file or path counts as holding it.
    const FileStatus found = Probe(name, nullptr);
    if (found != kFileNotFound && found != kPathNotFound) return kNoError;
  }
  const bool baseCandidate = baseName != written && !Whited(basePath);
  // Both candidates differ from the written name in case, so byte order decides. For "Save.dat",
  // the overlay's "SAVE.DAT" comes before the base's "save.dat" and is chosen.
  if (best && (!baseCandidate || *best < basePath)) {
    resolved->path = *best;
    resolved->base = false;
  } else if (baseCandidate) {
    resolved->path = basePath;
  } else {
    resolved->path = asWritten;
    // Neither layer offers a file. If the base resolved to a whited-out file in another case, this
    // becomes false; otherwise Open would probe the base by name and find the hidden file again.
    resolved->base = baseName == written;
  }
  return kNoError;
}

// Gives the status as it came, without the cause that ResolveEntry adds, and leaves *hostPath
// alone on failure.
FileStatus OverlayFileSystem::Resolve(std::string_view name, std::string* hostPath) {
  Resolved resolved;
  if (const FileStatus rc = ResolveName(name, &resolved); rc != kNoError) return rc;
  *hostPath = resolved.path;
  return kNoError;
}

// MayWrite answers with OS codes, 0 meaning allowed. The code goes into the failure beside the
// number derived from it.
FileStatus OverlayFileSystem::RefuseUnlessWritable(std::string_view name, const std::string& path,
                                                   const char* operation) {
  const int error = base_.MayWrite(name).intoFile;
  return error == 0 ? kNoError : Fail(ErrorNumberFromOs(error), operation, name, path, error);
}

FileStatus OverlayFileSystem::RefuseUnlessFolderWritable(std::string_view name, const std::string& path,
                                                         const char* operation, bool own) {
  const WriteAnswer answer = base_.MayWrite(name);
  // Remove and Rename ask about the file's own entry in the folder, while Open asks about a new
  // entry when it creates a file.
  const int error = own ? answer.ownEntry : answer.newEntry;
  return error == 0 ? kNoError : Fail(ErrorNumberFromOs(error), operation, name, path, error);
}

// Turns a node that reads from an open base file into one held in memory, and does nothing for a
// node already there, so it may be called before every change. The node is altered only after both
// the length and the read succeeded; a failure leaves it reading from the base.
FileStatus OverlayFileSystem::LoadBase(Node& node) {
  if (!node.base) return kNoError;
  std::int64_t length = 0;
  if (const FileStatus rc = node.base->Length(&length); rc != kNoError) return rc;
  std::string bytes(static_cast<std::size_t>(length), '\0');
  std::size_t got = 0;
  if (const FileStatus rc = node.base->ReadAt(0, bytes.data(), bytes.size(), &got); rc != kNoError) return rc;
  // Fewer bytes may arrive than the length promised; the contents are then just those that did.
  bytes.resize(got);
  node.base->Close();
  node.base.reset();
  node.bytes = std::move(bytes);
  return kNoError;
}

// kLockedOutput is not tested here, because Open has turned it into kOutput before any handle is
// made.
std::unique_ptr<File> OverlayFileSystem::Handle(std::shared_ptr<Node> node, std::string_view name,
                                                const std::string& path, OpenMode mode) {
  const bool readable = mode != OpenMode::kOutput;
  const bool writable = mode == OpenMode::kBinaryReadWrite || mode == OpenMode::kOutput;
  return std::make_unique<OverlayFile>(*this, std::move(node), std::string(name), path, readable, writable);
}

// Looks for the file in the overlay, then in the base, and then treats it as missing. A base file
// opened for reading gets no entry; one opened for writing gets a node that shadows it from then
// on.
FileStatus OverlayFileSystem::Open(std::string_view name, OpenMode mode, std::unique_ptr<File>* file) {
  if (mode == OpenMode::kLockedOutput) mode = OpenMode::kOutput;
  const bool writing = mode == OpenMode::kBinaryReadWrite || mode == OpenMode::kOutput;
  auto open = [&]() -> FileStatus {
    Resolved r;
    if (const FileStatus rc = ResolveEntry(name, &r, "open"); rc != kNoError) return rc;
    const auto it = entries_.find(r.path);
    if (it != entries_.end() && it->second.node) {
      std::shared_ptr<Node> node = it->second.node;
      if (mode == OpenMode::kOutput) {
        // Clearing the bytes is not enough while the node holds its base file: reads would still
        // go to the base, and the next write would load the old contents again. LoadBase detaches
        // it first.
        if (const FileStatus rc = LoadBase(*node); rc != kNoError) return FailFromBase(rc, "read", name, r.path);
        node->bytes.clear();
        node->written = true;
      }
      *file = Handle(std::move(node), name, r.path, mode);
      return kNoError;
    }
    // Entries with a node were handled above, so one found here hides the base's file.
    const bool whiteout = it != entries_.end();
    FileStatus found = kFileNotFound;
    std::unique_ptr<File> baseFile;
    if (!whiteout && r.base) {
      found = Probe(name, &baseFile);
      // Only a missing file goes on to the creating steps. A missing folder or an access error
      // ends the open here with the base's cause.
      if (found != kNoError && found != kFileNotFound) return FailFromBase(found, "open", name, r.path);
    }
    if (found == kNoError) {
      if (!writing) {
        *file = std::make_unique<PassedFile>(*this, std::move(baseFile), std::string(name), r.path);
        return kNoError;
      }
      // Asked before the entry is made, so a refusal leaves the overlay unchanged.
      if (const FileStatus rc = RefuseUnlessWritable(name, r.path, "open"); rc != kNoError) return rc;
      auto node = std::make_shared<Node>();
      if (mode == OpenMode::kBinaryReadWrite) {
        // The old contents stay in the base until a write needs them, and the node is not marked
        // as written yet.
        node->base = std::move(baseFile);
      } else {
        node->written = true;
        baseFile->Close();
      }
      // The flag records that the base has a file here, which tells Remove and Rename to leave a
      // whiteout behind.
      entries_[r.path] = Entry{node, true};
      *file = Handle(std::move(node), name, r.path, mode);
      return kNoError;
    }
    if (mode == OpenMode::kTextRead) {
      // With a whiteout or a name ruled out of the base, no probe was made and there is no base
      // cause to pass on.
      return whiteout || !r.base ? Fail(kFileNotFound, "open", name, r.path, ENOENT)
                                 : FailFromBase(found, "open", name, r.path);
    }
    // A board file that is missing reads as empty, as on the host, where
    // nothing is created for it either.
    if (mode == OpenMode::kBinaryRead) {
      *file = std::make_unique<MemoryFile>(MemoryFile::Absent());
      return kNoError;
    }
    if (const FileStatus rc = RefuseUnlessFolderWritable(name, r.path, "create", false); rc != kNoError) return rc;
    auto node = std::make_shared<Node>();
    node->written = true;
    // A whiteout means the base still has a file underneath, so the new entry must remember it;
    // removing the new file would otherwise uncover the old one.
    entries_[r.path] = Entry{node, whiteout};
    *file = Handle(std::move(node), name, r.path, mode);
    return kNoError;
  };
  return open();
}

// What removal leaves behind depends on the base: an entry with nothing beneath it disappears,
// while one that covers a base file turns into a whiteout.
FileStatus OverlayFileSystem::Remove(std::string_view name) {
  auto remove = [&]() -> FileStatus {
    Resolved r;
    if (const FileStatus rc = ResolveEntry(name, &r, "remove"); rc != kNoError) return rc;
    const auto it = entries_.find(r.path);
    if (it != entries_.end() && it->second.node) {
      if (!it->second.overBase) {
        // The file exists only in the overlay, so the host's permissions are not asked.
        entries_.erase(it);
        return kNoError;
      }
      if (const FileStatus rc = RefuseUnlessFolderWritable(name, r.path, "remove", true); rc != kNoError) return rc;
      // Open handles share the node and go on working; only the entry lets go of it.
      it->second.node.reset();
      return kNoError;
    }
    if (it != entries_.end() || !r.base) return Fail(kFileNotFound, "remove", name, r.path, ENOENT);
    if (const FileStatus found = Probe(name, nullptr); found != kNoError) {
      return FailFromBase(found, "remove", name, r.path);
    }
    if (const FileStatus rc = RefuseUnlessFolderWritable(name, r.path, "remove", true); rc != kNoError) return rc;
    entries_[r.path] = Entry{nullptr, true};
    return kNoError;
  };
  return remove();
}

// Moves the node to another key without copying its contents; a source still in the base is first
// wrapped in a node that holds its open file. Both names are checked before entries_ changes, so a
// failed rename leaves the entries as they were.
FileStatus OverlayFileSystem::Rename(std::string_view from, std::string_view to) {
  auto rename = [&]() -> FileStatus {
    Resolved rf;
    Resolved rt;
    if (const FileStatus rc = ResolveEntry(from, &rf, "rename"); rc != kNoError) return rc;
    if (const FileStatus rc = ResolveEntry(to, &rt, "rename"); rc != kNoError) return rc;
    std::shared_ptr<Node> node;
    // Starts true for a source taken straight from the base; an overlay entry replaces it with its
    // own flag.
    bool fromOverBase = true;
    if (const auto it = entries_.find(rf.path); it != entries_.end() && it->second.node) {
      node = it->second.node;
      fromOverBase = it->second.overBase;
    } else if (it != entries_.end() || !rf.base) {
      return Fail(kFileNotFound, "rename", from, rf.path, ENOENT);
    } else {
      std::unique_ptr<File> baseFile;
      if (const FileStatus found = Probe(from, &baseFile); found != kNoError) {
        return FailFromBase(found, "rename", from, rf.path);
      }
      node = std::make_shared<Node>();
      node->base = std::move(baseFile);
    }
    bool toOverBase = false;
    if (const auto it = entries_.find(rt.path); it != entries_.end()) {
      // Whiteouts carry the flag as well, so a target deleted earlier still counts as covering a
      // base file.
      toOverBase = it->second.overBase;
    } else if (rt.base) {
      const FileStatus found = Probe(to, nullptr);
      if (found != kNoError && found != kFileNotFound) return FailFromBase(found, "rename", to, rt.path);
      toOverBase = found == kNoError;
    }
    // Comes after the lookup of the source, so renaming a missing file to itself still fails.
    if (rf.path == rt.path) return kNoError;
    if (const FileStatus rc = RefuseUnlessFolderWritable(from, rf.path, "rename", true); rc != kNoError) return rc;
    if (const FileStatus rc = RefuseUnlessFolderWritable(to, rt.path, "rename", true); rc != kNoError) return rc;
    // Even with unchanged bytes, the file is new at its target path, so WrittenFiles has to list
    // it.
    node->written = true;
    entries_[rt.path] = Entry{node, toOverBase};
    if (fromOverBase) {
      // The base still has the source file; erasing the entry instead would make it reappear under
      // the old name.
      entries_[rf.path] = Entry{nullptr, true};
    } else {
      entries_.erase(rf.path);
    }
    return kNoError;
  };
  return rename();
}

// Decides between writing straight into the file and leaving the work to FileSystem::Replace with
// its temporary name, following the host's answers about the file and its folder.
FileStatus OverlayFileSystem::Replace(std::string_view name, std::string_view temporaryName,
                                      std::unique_ptr<Replacement>* file) {
  Resolved r;
  Resolved t;
  FileStatus rc = ResolveEntry(name, &r, "open");
  if (rc == kNoError) rc = ResolveEntry(temporaryName, &t, "create");
  if (rc != kNoError) return rc;
  const auto it = entries_.find(r.path);
  // An entry settles the question, a whiteout meaning no; the base is probed only when there is
  // none.
  const bool exists = it != entries_.end() ? it->second.node != nullptr : r.base && Probe(name, nullptr) == kNoError;
  // The host writes a file in place where it has several names (or is no
  // regular file), and where its folder takes no scratch file but the
  // file itself may be written.
  // A name the overlay resolves apart from the base is the overlay's own
  // file, of which the host knows nothing.
  const WriteAnswer host = base_.MayWrite(name);
  bool inPlace = exists && r.base && host.inPlace;
  if (!inPlace) {
    if (const int error = host.newEntry; error != 0) {
      // A file the run made itself is not the host's.
      const bool onHost = it != entries_.end() ? it->second.node && it->second.overBase : exists;
      // If the folder refuses a new entry, a file on the host is judged by whether it may be
      // written itself: intoFile 0 leads to writing in place. A file not on the host fails with
      // the folder's error.
      const int fileError = !onHost ? error : host.intoFile;
      if (fileError != 0) {
        return Fail(ErrorNumberFromOs(fileError), "create", temporaryName, t.path, fileError);
      }
      inPlace = true;
    }
  }
  if (inPlace) {
    std::unique_ptr<File> opened;
    if (const FileStatus error = Open(name, OpenMode::kBinaryReadWrite, &opened); error != kNoError) return error;
    *file = std::make_unique<InPlaceReplacement>(std::move(opened), entries_.at(r.path).node);
    return kNoError;
  }
  return FileSystem::Replace(name, temporaryName, file);
}

std::vector<OverlayFileSystem::WrittenFile> OverlayFileSystem::WrittenFiles() const {
  std::vector<WrittenFile> files;
  for (const auto& [path, entry] : entries_) {
    if (entry.node && entry.node->written) {
      // A base file that was renamed but never written to is marked as written while its contents
      // are still in the base, so they are loaded before being copied.
      LoadBase(*entry.node);
      files.push_back({path, entry.node->bytes});
    }
  }
  return files;
}

// Null for a path that has no entry, is deleted or was only opened. The pointer leads into the
// node itself, so later writes show through it, and it must not be used once the node is gone.
const std::string* OverlayFileSystem::WrittenBytes(const std::string& hostPath) const {
  const auto it = entries_.find(hostPath);
  if (it == entries_.end() || !it->second.node || !it->second.node->written) return nullptr;
  LoadBase(*it->second.node);
  return &it->second.node->bytes;
}

// Expects the exact spelling used as key in entries_. The old path of a renamed base file counts
// as deleted too.
bool OverlayFileSystem::Deleted(const std::string& hostPath) const {
  const auto it = entries_.find(hostPath);
  return it != entries_.end() && !it->second.node;
}

// The paths come in key order. A file the run created with nothing beneath it and then removed is
// not among them, since its entry was erased.
std::vector<std::string> OverlayFileSystem::DeletedFiles() const {
  std::vector<std::string> paths;
  for (const auto& [path, entry] : entries_) {
    if (!entry.node) paths.push_back(path);
  }
  return paths;
}

}  // namespace kudo
