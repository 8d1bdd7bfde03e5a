#include "platform/files/posix_file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "platform/error_numbers.h"
#include "platform/files/dos_path.h"
#include "platform/files/folder_sync.h"
#include "platform/files/folder_walk.h"
#include "platform/files/host_path.h"
#include "platform/files/memory_file.h"
#include "platform/files/os_error.h"
#include "platform/files/posix_file.h"
#include "platform/files/posix_replacements.h"
#include "platform/process/privileges.h"

namespace kudo {

// Every file position is 64-bit, on 32-bit machines too (_FILE_OFFSET_BITS=64).
static_assert(sizeof(off_t) == 8, "off_t must be 64-bit");

namespace {

// Files are created 0666 less the umask, and never writable by others, even
// under a umask of 0.
constexpr mode_t kNewFileMode = 0664;

// What faccessat says to `mode` on the entry of a held folder, for the
// effective user and group: 0 or the errno value.
int AccessAt(const HeldFolder& folder, const std::string& entry, int mode) {
  return faccessat(folder.get(), entry.c_str(), mode, AT_EACCESS) == 0 ? 0 : errno;
}

// What a DOS name came to: the folder holding its last component (held
// open), that component's entry name there, and the host path as written.
struct Located {
  HeldFolder folder;
  std::string entry;
  std::string hostPath;
};

class PosixFileSystem : public FileSystem {
 public:
  PosixFileSystem(HeldFolder home, DosPathBase base, DriveMap driveFolders)
      : home_(std::move(home)),
        base_(std::move(base)),
        driveFolders_(std::move(driveFolders)),
        walker_(geteuid()) {}

  FileStatus Open(std::string_view name, OpenMode mode, std::unique_ptr<File>* file) override {
    // A locked file whose name was given to another file between the open
    // and the lock is opened again: the lock must be on the file the name
    // leads to.
    constexpr int kLockTries = 3;
    for (int tries = 1;; ++tries) {
      bool moved = false;
      const FileStatus rc = OpenOnce(name, mode, file, &moved);
      if (!moved) return rc;
      if (tries == kLockTries) {
        return PosixFailure(kFileAlreadyOpen, "lock", name, "", 0,
                       "its name was given to another file each time it was locked");
      }
    }
  }

  FileStatus OpenOnce(std::string_view name, OpenMode mode, std::unique_ptr<File>* file, bool* moved) {
    Located at;
    HeldFolder folder;
    std::string entry;
    if (const FileStatus rc = LocateEntry(name, &at, &folder, &entry); rc != kNoError) return rc;
    int flags = O_CLOEXEC | O_NOCTTY | O_NOFOLLOW;
    switch (mode) {
      case OpenMode::kBinaryRead:
        flags |= O_RDONLY;  // a missing file reads as empty (below), never created
        break;
      case OpenMode::kBinaryReadWrite:
        flags |= O_RDWR | O_CREAT;
        break;
      case OpenMode::kTextRead:
        flags |= O_RDONLY;
        break;
      case OpenMode::kOutput:
        flags |= O_WRONLY | O_CREAT | O_TRUNC;
        break;
      case OpenMode::kLockedOutput:
        flags |= O_WRONLY | O_CREAT;  // emptied once the lock is held
        break;
    }
    struct stat st;
    const bool creating = (flags & O_CREAT) != 0 &&
                          fstatat(folder.get(), entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 &&
                          errno == ENOENT;
    const char* operation = creating ? "create" : "open";
    // O_TRUNC waits until the file is known to be a regular one.
    const bool truncate = (flags & O_TRUNC) != 0;
    // Non-blocking, so that a FIFO or a device never holds the open up.
    const int fd = OpenAt(folder.get(), entry.c_str(), (flags & ~O_TRUNC) | O_NONBLOCK, kNewFileMode);
    if (fd < 0) {
      const int error = errno;
      if (error == ENOENT && mode == OpenMode::kBinaryRead) {
        *file = std::make_unique<MemoryFile>(MemoryFile::Absent());
        return kNoError;
      }
      std::string reason;
      if (error == ELOOP) {
        reason = ChildPath(folder.path, entry) + " became a symbolic link as it was opened";
      } else if (error == ENXIO || error == EWOULDBLOCK) {
        // A FIFO without a reader, a socket, a device that is not there.
        if (fstatat(folder.get(), entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode)) {
          return NotARegularFile(name, at.hostPath, operation, st);
        }
        if (error == EWOULDBLOCK) reason = "another process holds a lease on it";
      }
      return PosixFailure(ErrorNumberFromOs(error), operation, name, at.hostPath, error,
                     std::move(reason));
    }
    auto opened = std::make_unique<PosixFile>(fd, std::string(name), at.hostPath);
    if (fstat(fd, &st) != 0) return opened->Fail(ErrorNumberFromOs(errno), operation, errno);
    if (!S_ISREG(st.st_mode) && !IsNullDevice(st)) {
      opened.reset();
      return NotARegularFile(name, at.hostPath, operation, st);
    }
    if (FileStatus refused = RefuseForeignFile(name, at.hostPath, operation, folder, entry, st);
        refused != kNoError) {
      return refused;
    }
    if (const int error = ClearNonBlocking(fd); error != 0) {
      return opened->Fail(ErrorNumberFromOs(error), operation, error);
    }
    if (truncate && S_ISREG(st.st_mode)) {
      if (const FileStatus rc = opened->Truncate(0); rc != kNoError) return rc;
    }
    if (mode == OpenMode::kLockedOutput) {
      if (!S_ISREG(st.st_mode)) {
        return opened->Fail(kPathFileAccessError, "lock", 0,
                            "not a regular file: a lock there would be shared with every other user of it");
      }
      if (const LockOutcome locked = LockAndEmpty(fd); locked.error != 0) {
        if (locked.error == EWOULDBLOCK) {
          return opened->Fail(kFileAlreadyOpen, "lock", locked.error, "another process holds its lock");
        }
        return opened->Fail(ErrorNumberFromOs(locked.error), locked.step, locked.error);
      }
      struct stat now;
      if (fstatat(folder.get(), entry.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || now.st_ino != st.st_ino ||
          now.st_dev != st.st_dev) {
        *moved = true;
        return kFileAlreadyOpen;
      }
    }
    *file = std::move(opened);
    return kNoError;
  }

  FileStatus Remove(std::string_view name) override {
    Located at;
    WalkFailure walk;
    if (const int rc = Locate(name, &at, &walk); rc != kNoError) {
      return RecordWalk(rc, "remove", name, at.hostPath, walk);
    }
    if (unlinkat(at.folder.get(), at.entry.c_str(), 0) != 0) {
      return PosixFailure(ErrorNumberFromOs(errno), "remove", name, at.hostPath, errno);
    }
    return kNoError;
  }

  FileStatus Rename(std::string_view from, std::string_view to) override {
    Located source;
    Located target;
    WalkFailure walk;
    if (const int rc = Locate(from, &source, &walk); rc != kNoError) {
      return RecordWalk(rc, "rename", from, source.hostPath, walk);
    }
    if (const int rc = Locate(to, &target, &walk); rc != kNoError) {
      return RecordWalk(rc, "rename", to, target.hostPath, walk);
    }
    if (renameat(source.folder.get(), source.entry.c_str(), target.folder.get(),
                 target.entry.c_str()) != 0) {
      return PosixFailure(ErrorNumberFromOs(errno), "rename", from, source.hostPath, errno,
                     "renaming it to " + target.hostPath);
    }
    if (const int error = SyncFolder(target.folder.get()); error != 0) {
      return PosixFailure(ErrorNumberFromOs(error), "sync", to, target.hostPath, error,
                     "syncing its folder " + target.folder.path);
    }
    return kNoError;
  }

  // The file's own name, or the file a symbolic link there leads to (when
  // the link may be followed), is replaced: by a temporary file in its
  // folder that takes its mode and owner and is renamed over it, or, for a
  // file with several names or in a folder where the temporary file may not
  // be made, by writing it in place. The temporary file is the last
  // component of `temporaryName`, created in the folder of the file that is
  // replaced; a leftover entry of that name is removed first.
  FileStatus Replace(std::string_view name, std::string_view temporaryName,
                     std::unique_ptr<Replacement>* file) override {
    Located at;
    HeldFolder folder;
    std::string target;
    if (const FileStatus rc = LocateEntry(name, &at, &folder, &target); rc != kNoError) return rc;
    struct stat old;
    bool exists = true;
    if (fstatat(folder.get(), target.c_str(), &old, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) return PosixFailure(ErrorNumberFromOs(errno), "open", name, at.hostPath, errno);
      exists = false;
    }
    if (exists && !S_ISREG(old.st_mode) && !IsNullDevice(old)) {
      return NotARegularFile(name, at.hostPath, "open", old);
    }
    if (exists && ReplacedInPlace(old)) {
      return ReplaceInPlace(name, at.hostPath, folder, target, S_ISREG(old.st_mode), file);
    }

    DosPathPlan plan;
    if (PlanDosPath(temporaryName, base_, &plan) != kNoError || plan.components.empty()) {
      return PosixFailure(kBadFileName, "create", temporaryName, "", 0, "not a file name");
    }
    const std::string& scratchPart = plan.components.back();
    const std::string scratchEntry = FindEntry(folder, scratchPart).value_or(scratchPart);
    const std::string scratchPath = ChildPath(folder.path, scratchEntry);
    const int flags = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
    const mode_t mode = exists ? 0600 : kNewFileMode;
    int fd = OpenAt(folder.get(), scratchEntry.c_str(), flags, mode);
    if (fd < 0 && errno == EEXIST) {
      // A crashed run's file, or anything planted there: the entry goes
      // (removing a link never touches its target), then one more try.
      if (unlinkat(folder.get(), scratchEntry.c_str(), 0) != 0 && errno != ENOENT) {
        return PosixFailure(ErrorNumberFromOs(errno), "remove", temporaryName, scratchPath,
                       errno, "an entry left there by another run cannot be removed");
      }
      fd = OpenAt(folder.get(), scratchEntry.c_str(), flags, mode);
      if (fd < 0 && errno == EEXIST) {
        return PosixFailure(kFileAlreadyExists, "create", temporaryName, scratchPath, EEXIST,
                       "something was made there again as soon as it was removed");
      }
    }
    if (fd < 0) {
      const int error = errno;
      if (exists && (error == EACCES || error == EPERM || error == EROFS)) {
        // The folder may not be written, but the file may be. Where the
        // file cannot be opened for another reason than its rights (a
        // failing disk), that failure is reported with its own cause.
        const FileStatus inPlace = ReplaceInPlace(name, at.hostPath, folder, target, true, file);
        if (inPlace == kNoError) return kNoError;
        const FileFailure* cause = inPlace.cause();
        const int openError = cause != nullptr ? cause->osError : 0;
        if (openError != EACCES && openError != EPERM && openError != EROFS) return inPlace;
      }
      return PosixFailure(ErrorNumberFromOs(error), "create", temporaryName, scratchPath, error);
    }
    auto scratch = std::make_unique<PosixFile>(fd, std::string(temporaryName), scratchPath);
    if (exists) {
      if (const int error = TakeModeAndOwner(fd, old); error != 0) {
        FileStatus failed =
            scratch->Fail(ErrorNumberFromOs(error), "create", error, "giving it the mode of " + at.hostPath);
        scratch.reset();
        unlinkat(folder.get(), scratchEntry.c_str(), 0);
        return failed;
      }
    }
    *file = std::make_unique<TemporaryReplacement>(std::move(scratch), folder, scratchEntry, target,
                                                   std::string(name), ChildPath(folder.path, target));
    return kNoError;
  }

  FileStatus Resolve(std::string_view name, std::string* hostPath) override {
    Located at;
    WalkFailure walk;
    if (const int rc = Locate(name, &at, &walk); rc != kNoError) return rc;
    *hostPath = at.hostPath;
    return kNoError;
  }

  // The walk of Open and Replace (the last name's link followed) and of
  // Remove and Rename (its own entry), each answer asked with faccessat on
  // the folder held at its end: a file must be writable, a folder writable
  // and searchable. Nothing is recorded as a failure.
  WriteAnswer MayWrite(std::string_view name) override {
    WriteAnswer answer;
    Located at;
    WalkFailure walk;
    if (Locate(name, &at, &walk) != kNoError) {
      const int error = walk.osError != 0 ? walk.osError : ENOENT;
      return WriteAnswer{error, error, error, false};
    }
    answer.ownEntry = AccessAt(at.folder, ".", W_OK | X_OK);
    HeldFolder folder;
    std::string entry;
    if (const int error = walker_.FollowEntry(at.folder, at.entry, &folder, &entry, &walk)) {
      answer.intoFile = answer.newEntry = error;
      return answer;
    }
    answer.newEntry = AccessAt(folder, ".", W_OK | X_OK);
    answer.intoFile = AccessAt(folder, entry, W_OK);
    struct stat st;
    answer.inPlace = fstatat(folder.get(), entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && ReplacedInPlace(st);
    return answer;
  }

 private:
  // Only regular files are read or written (and the null devices above):
  // anything else, a FIFO that would hang the run or a folder, is refused.
  FileStatus NotARegularFile(std::string_view name, const std::string& hostPath, const char* operation,
                             const struct stat& st) {
    // A link here was put in place of what the walk looked at.
    if (S_ISLNK(st.st_mode)) {
      return PosixFailure(kPathFileAccessError, operation, name, hostPath, ELOOP,
                     hostPath + " became a symbolic link as it was opened");
    }
    if (S_ISDIR(st.st_mode)) return PosixFailure(kPathFileAccessError, operation, name, hostPath, EISDIR);
    // No system call failed: the reason alone says what is wrong.
    return PosixFailure(kPathFileAccessError, operation, name, hostPath, 0,
                   std::string("it is ") + KindOf(st) + ", not a regular file");
  }

  // Run as root, a regular file in a folder that another account may write
  // could be whatever that account chose to put there: a second name (a
  // hard link) it gave to a file of root's, or a file of a third account's.
  // Such a file (more than one name, or an owner other than root and the
  // folder's owner) is refused before a byte of it is read or written, so
  // that nothing of it reaches an output.
  FileStatus RefuseForeignFile(std::string_view name, const std::string& hostPath, const char* operation,
                               const HeldFolder& folder, const std::string& entry, const struct stat& st) {
    if (walker_.user() != 0 || !S_ISREG(st.st_mode)) return kNoError;
    struct stat holder;
    if (fstat(folder.get(), &holder) != 0) {
      return PosixFailure(ErrorNumberFromOs(errno), operation, name, hostPath, errno);
    }
    const std::string why = WhoElseMayChange(holder, folder.get(), Account{0, 0, "root", {0}});
    if (why.empty()) return kNoError;
    std::string what;
    if (st.st_nlink > 1) {
      what = "has " + std::to_string(st.st_nlink) + " names (hard links)";
    } else if (st.st_uid != 0 && st.st_uid != holder.st_uid) {
      what = "belongs to " + NameOfUid(st.st_uid);
    } else {
      return kNoError;
    }
    return PosixFailure(kPermissionDenied, operation, name, hostPath, 0,
                        ChildPath(folder.path, entry) + " " + what + " and stands in " + folder.path +
                            ", which " + why + ": a run as root uses no such file");
  }

  FileStatus ReplaceInPlace(std::string_view name, const std::string& hostPath, const HeldFolder& folder,
                            const std::string& target, bool regular, std::unique_ptr<Replacement>* file) {
    const int access = regular ? O_RDWR : O_WRONLY;
    const int fd = OpenAt(folder.get(), target.c_str(),
                          access | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
      const int error = errno;
      std::string reason;
      if (error == ELOOP) reason = ChildPath(folder.path, target) + " became a symbolic link as it was opened";
      return PosixFailure(ErrorNumberFromOs(error), "open", name, hostPath, error, std::move(reason));
    }
    auto opened = std::make_unique<PosixFile>(fd, std::string(name), hostPath);
    // What was looked at may have been swapped since: the file opened must
    // still be of the kind it was.
    struct stat st;
    if (fstat(fd, &st) != 0) return opened->Fail(ErrorNumberFromOs(errno), "open", errno);
    if (regular ? !S_ISREG(st.st_mode) : !IsNullDevice(st)) {
      opened.reset();
      return NotARegularFile(name, hostPath, "open", st);
    }
    if (FileStatus refused = RefuseForeignFile(name, hostPath, "open", folder, target, st); refused != kNoError) {
      return refused;
    }
    if (const int error = ClearNonBlocking(fd); error != 0) {
      return opened->Fail(ErrorNumberFromOs(error), "open", error);
    }
    *file = std::make_unique<InPlaceReplacement>(std::move(opened), regular);
    return kNoError;
  }

  // The entry of `folder` that the DOS component `part` stands for: itself
  // when it exists as written, else a match in another case; none when the
  // folder holds no match. A folder that cannot be listed takes the
  // component as written.
  static std::optional<std::string> FindEntry(const HeldFolder& folder, const std::string& part) {
    struct stat st;
    const bool asWritten = fstatat(folder.get(), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    return LookUpDosComponent(part, asWritten,
                              [&](std::vector<std::string>* names) { return ListHeldFolder(folder, names); });
  }

  // Locate, then the folder and entry the name finally stands for (a link
  // followed as FolderWalker::FollowEntry does). A failure is reported as
  // an open's.
  FileStatus LocateEntry(std::string_view name, Located* at, HeldFolder* folder, std::string* entry) {
    WalkFailure walk;
    if (const int rc = Locate(name, at, &walk); rc != kNoError) {
      return RecordWalk(rc, "open", name, at->hostPath, walk);
    }
    if (const int error = walker_.FollowEntry(at->folder, at->entry, folder, entry, &walk)) {
      return RecordWalk(ErrorNumberFromOs(error), "open", name, at->hostPath, walk);
    }
    return kNoError;
  }

  // Resolves a DOS name as ResolveDosPath does, through held folders: every
  // folder on the way is entered by the FolderWalker's rules, so the folder
  // returned is the one that was checked. *at's host path is filled as far
  // as it is known, also on failure.
  int Locate(std::string_view name, Located* at, WalkFailure* walk) {
    DosPathPlan plan;
    if (const int rc = PlanDosPath(name, base_, &plan); rc != kNoError) {
      *walk = WalkFailure{};
      if (rc == kBadFileName) {
        walk->reason = name.empty() ? "the name is empty" : "the name holds a NUL byte";
      } else {
        const char letter = static_cast<char>(name[0] & ~0x20);
        walk->reason = std::string("drive ") + letter + ": stands for no folder (KUDO_DRIVE_" +
                       letter + " is not set)";
      }
      return rc;
    }
    std::vector<HeldFolder> levels(1);
    std::vector<std::string> parts = plan.start;
    auto lexical = [&](std::size_t from) {
      std::string path = plan.root;
      for (const std::string& part : parts) path = ChildPath(path, part);
      for (std::size_t i = from; i < plan.components.size(); ++i) {
        path = ChildPath(path, plan.components[i]);
      }
      return path;
    };
    auto folderError = [&](int error, std::size_t from) {
      at->hostPath = lexical(from);
      if (walk->reason.empty()) {
        if (error == ENOENT) {
          walk->reason = "the folder " + walk->path + " does not exist";
        } else if (error == ENOTDIR) {
          walk->reason = walk->path + " is not a folder";
        } else if (walk->path != at->hostPath) {
          walk->reason = "at " + walk->path;
        }
      }
      return ErrorNumberFromOs(error, OsErrorPlace::kFolder);
    };
    // levels[0] is the root; each level below it stands for one of `parts`.
    // A name relative to the current directory starts at the held home; the
    // folders above it are opened (through "..") only when a name climbs
    // there.
    if (plan.fromCurrentDirectory) {
      levels.resize(plan.start.size() + 1);
      levels.back() = home_;
    } else if (const int error = OpenRoot(plan, &levels[0], walk)) {
      return folderError(error, 0);
    } else {
      for (std::size_t i = 0; i < plan.start.size(); ++i) {
        HeldFolder next;
        if (const int error = walker_.EnterFolder(levels.back(), plan.start[i], &next, walk)) {
          return folderError(error, 0);
        }
        levels.push_back(std::move(next));
      }
    }
    // levels[0] is the root; each level below it stands for one of `parts`.
    for (std::size_t i = 0; i < plan.components.size(); ++i) {
      const std::string& part = plan.components[i];
      if (part == ".") continue;
      if (part == "..") {
        if (levels.size() > 1) {
          const HeldFolder below = std::move(levels.back());
          levels.pop_back();
          parts.pop_back();
          if (!levels.back().fd) {
            if (walker_.EnterParent(below, &levels.back(), walk) != 0) return folderError(walk->osError, i);
          }
        }
        continue;
      }
      const bool last = i + 1 == plan.components.size();
      const std::optional<std::string> found = FindEntry(levels.back(), part);
      if (!found && !last) {
        *walk = WalkFailure{ENOENT, ChildPath(levels.back().path, part), {}};
        return folderError(ENOENT, i);
      }
      std::string chosen = found.value_or(part);
      if (last) {
        at->folder = levels.back();
        at->entry = chosen;
        parts.push_back(std::move(chosen));
        at->hostPath = lexical(plan.components.size());
        return kNoError;
      }
      HeldFolder next;
      if (const int error = walker_.EnterFolder(levels.back(), chosen, &next, walk)) {
        return folderError(error, i);
      }
      levels.push_back(std::move(next));
      parts.push_back(std::move(chosen));
    }
    // A name that ends in a folder ("\", "C:", "DATA\..").
    at->folder = levels.back();
    at->entry.assign(1, '.');  // not = ".": GCC 12 warns of a false overlap at -O3
    at->hostPath = lexical(plan.components.size());
    return kNoError;
  }

  // The folder a plan not relative to the current directory starts at: "/",
  // or a drive's folder, walked from its text as given (a relative one from
  // the home) by the walker's rules at every use.
  int OpenRoot(const DosPathPlan& plan, HeldFolder* root, WalkFailure* walk) {
    if (plan.drive < 0 || !driveFolders_[static_cast<std::size_t>(plan.drive)]) {
      return walker_.OpenFolder(plan.root, root, walk);
    }
    const std::string& given = *driveFolders_[static_cast<std::size_t>(plan.drive)];
    if (!given.empty() && given[0] == '/') return walker_.OpenFolder(given, root, walk);
    HeldFolder at = home_;
    for (const std::string& part : SplitHostPath(given)) {
      HeldFolder next;
      if (part == ".") continue;
      if (part == "..") {
        if (const int error = walker_.EnterParent(at, &next, walk)) return error;
      } else if (const int error = walker_.EnterFolder(at, part, &next, walk)) {
        return error;
      }
      at = std::move(next);
    }
    at.path = plan.root;
    *root = std::move(at);
    return 0;
  }

  FileStatus RecordWalk(int number, std::string_view operation, std::string_view name,
                        const std::string& hostPath, const WalkFailure& walk) {
    return PosixFailure(number, operation, name, hostPath, walk.osError, walk.reason);
  }

  HeldFolder home_;
  DosPathBase base_;        // home and drives as paths, for planning names and for reports
  DriveMap driveFolders_;   // the drive folders as given, walked at each use
  FolderWalker walker_;
};

}  // namespace

std::unique_ptr<FileSystem> MakePosixFileSystem(HeldFolder home, DriveMap drives) {
  DosPathBase base{home.path, drives};
  for (std::optional<std::string>& folder : base.drives) {
    if (folder) folder = ResolvedHostPath(*folder, home.path, UnresolvedPath::kAsWritten);
  }
  return std::make_unique<PosixFileSystem>(std::move(home), std::move(base), std::move(drives));
}

std::unique_ptr<FileSystem> MakePosixFileSystem(std::string currentDirectory, DriveMap drives) {
  const std::string path = ResolvedHostPath(currentDirectory, ProcessDirectory(), UnresolvedPath::kAsWritten);
  const int fd = OpenAt(AT_FDCWD, path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  // A folder that cannot be opened leaves every name relative to it failing.
  return MakePosixFileSystem(HoldFolder(fd, path), std::move(drives));
}

}  // namespace kudo
