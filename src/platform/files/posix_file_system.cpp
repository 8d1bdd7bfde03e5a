#include "platform/files/posix_file_system.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/dos_path.h"
#include "platform/error_numbers.h"
#include "platform/files/folder_sync.h"
#include "platform/files/folder_walk.h"
#include "platform/files/host_path.h"
#include "platform/files/in_place_replacement.h"
#include "platform/files/os_error.h"
#include "platform/files/scratch_replacement.h"

namespace kudo {

// Every file position is 64-bit, on 32-bit machines too (_FILE_OFFSET_BITS=64).
static_assert(sizeof(off_t) == 8, "off_t must be 64-bit");

namespace {

// Files are created 0666 less the umask, and never writable by others, even
// under a umask of 0.
constexpr mode_t kNewFileMode = 0664;

// A failure with its cause.
FileStatus Failure(int number, std::string_view operation, std::string_view name, std::string hostPath,
                   int osError, std::string reason = {}) {
  return FileFailure{number, std::string(operation), std::string(name), std::move(hostPath), osError,
                     std::move(reason)};
}

// An open file of the real file system; its failures name it.
class PosixFile : public File {
 public:
  PosixFile(int fd, std::string name, std::string hostPath)
      : fd_(fd), name_(std::move(name)), hostPath_(std::move(hostPath)) {}
  ~PosixFile() override {
    if (fd_ >= 0) close(fd_);
  }
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  FileStatus ReadAt(std::int64_t offset, void* buf, std::size_t n, std::size_t* got) override {
    *got = 0;
    if (fd_ < 0) return Fail(kBadFileNameOrNumber, "read", 0, "the file is closed");
    if (offset < 0) return Fail(kBadRecordNumber, "read", 0, "a negative position");
    char* out = static_cast<char*>(buf);
    while (*got < n) {
      const ssize_t r = pread(fd_, out + *got, n - *got, static_cast<off_t>(offset + *got));
      if (r < 0) {
        if (errno == EINTR) continue;
        return Fail(ErrorNumberFromOs(errno), "read", errno);
      }
      if (r == 0) break;  // end of file
      *got += static_cast<std::size_t>(r);
    }
    return kNoError;
  }

  FileStatus WriteAt(std::int64_t offset, const void* data, std::size_t n) override {
    if (fd_ < 0) return Fail(kBadFileNameOrNumber, "write", 0, "the file is closed");
    if (offset < 0) return Fail(kBadRecordNumber, "write", 0, "a negative position");
    const char* in = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < n) {
      const ssize_t r = pwrite(fd_, in + done, n - done, static_cast<off_t>(offset + done));
      if (r < 0) {
        if (errno == EINTR) continue;
        return Fail(ErrorNumberFromOs(errno), "write", errno);
      }
      // No progress: never loop forever.
      if (r == 0) return Fail(kDeviceIoError, "write", 0, "the system wrote nothing");
      done += static_cast<std::size_t>(r);
    }
    return kNoError;
  }

  FileStatus Length(std::int64_t* length) override {
    if (fd_ < 0) return Fail(kBadFileNameOrNumber, "length", 0, "the file is closed");
    struct stat st;
    if (fstat(fd_, &st) != 0) return Fail(ErrorNumberFromOs(errno), "length", errno);
    *length = st.st_size;
    return kNoError;
  }

  FileStatus Sync() override {
    if (fd_ < 0) return Fail(kBadFileNameOrNumber, "sync", 0, "the file is closed");
    const int error = FsyncRetryingInterrupts(fd_, ::fsync);
    // A device or pipe that cannot be synchronised holds nothing to sync.
    if (error == 0 || error == EINVAL || error == EROFS) return kNoError;
    return Fail(ErrorNumberFromOs(error), "sync", error);
  }

  FileStatus Close() override {
    if (fd_ < 0) return kNoError;
    const int rc = close(fd_);
    fd_ = -1;
    // After EINTR the descriptor is released on Linux; it must not be retried.
    if (rc != 0 && errno != EINTR) return Fail(ErrorNumberFromOs(errno), "close", errno);
    return kNoError;
  }

  // Cuts the file to `length` bytes.
  FileStatus Truncate(std::int64_t length) {
    if (fd_ < 0) return Fail(kBadFileNameOrNumber, "write", 0, "the file is closed");
    int rc;
    do {
      rc = ftruncate(fd_, static_cast<off_t>(length));
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) return Fail(ErrorNumberFromOs(errno), "write", errno, "cutting it to its new length");
    return kNoError;
  }

  FileStatus Fail(int number, std::string_view operation, int osError, std::string reason = {}) {
    return Failure(number, operation, name_, hostPath_, osError, std::move(reason));
  }

  const std::string& name() const { return name_; }
  const std::string& hostPath() const { return hostPath_; }

 private:
  int fd_;
  std::string name_;
  std::string hostPath_;
};

// How taking the lock and emptying the file went: the errno value (0 for
// success; EWOULDBLOCK when another process holds the lock) and the step
// that failed.
struct LockOutcome {
  int error = 0;
  const char* step = "lock";
};

// Takes the exclusive advisory lock of kLockedOutput, then empties the file.
LockOutcome LockAndEmpty(int fd) {
  int rc;
  do {
    rc = flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) return {errno, "lock"};
  // Only a regular file has a length to cut; a device (a log linked to
  // /dev/null) is written as it is, as O_TRUNC would leave it.
  struct stat st;
  if (fstat(fd, &st) == 0 && !S_ISREG(st.st_mode)) return {};
  do {
    rc = ftruncate(fd, 0);
  } while (rc != 0 && errno == EINTR);
  return {rc != 0 ? errno : 0, "open"};
}

// A replacement written to a temporary file in the file's folder, given the
// old file's mode and owner, and renamed over the file on Commit.
class TemporaryReplacement final : public ScratchReplacement<PosixFile> {
 public:
  TemporaryReplacement(std::unique_ptr<PosixFile> scratch, HeldFolder folder, std::string scratchEntry,
                       std::string targetEntry, std::string name, std::string targetPath)
      : ScratchReplacement(std::move(scratch)),
        folder_(std::move(folder)),
        scratchEntry_(std::move(scratchEntry)),
        targetEntry_(std::move(targetEntry)),
        name_(std::move(name)),
        targetPath_(std::move(targetPath)) {}
  ~TemporaryReplacement() override { Close(); }


 private:
  FileStatus RenameOverTheFile() override {
    if (renameat(folder_.get(), scratchEntry_.c_str(), folder_.get(), targetEntry_.c_str()) != 0) {
      return Failure(ErrorNumberFromOs(errno), "rename", name_, targetPath_, errno,
                     "renaming " + scratch_->hostPath() + " over it");
    }
    return kNoError;
  }
  FileStatus Settle() override {
    if (const int error = SyncFolder(folder_.get()); error != 0) {
      return Failure(ErrorNumberFromOs(error), "sync", name_, targetPath_, error,
                     "syncing its folder " + folder_.path);
    }
    return kNoError;
  }
  void RemoveScratch() override { unlinkat(folder_.get(), scratchEntry_.c_str(), 0); }

  HeldFolder folder_;
  std::string scratchEntry_;
  std::string targetEntry_;
  std::string name_;
  std::string targetPath_;
};

// A replacement written straight into the file, for a file with several
// names, a file in a folder where no temporary file may be made, or a
// device. Commit cuts a regular file to the end of what was written and
// syncs it; until then, and after a crash, the file holds new bytes over
// old ones.
class InPlaceReplacement final : public WrittenInPlace<PosixFile> {
 public:
  InPlaceReplacement(std::unique_ptr<PosixFile> file, bool regular)
      : WrittenInPlace(std::move(file)), regular_(regular) {}

 private:
  FileStatus CutTo(std::int64_t end) override { return regular_ ? file_->Truncate(end) : kNoError; }

  bool regular_;
};

bool InGroup(gid_t group) {
  if (group == getegid()) return true;
  const int n = getgroups(0, nullptr);
  if (n <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(n));
  const int got = getgroups(n, groups.data());
  return got > 0 && std::find(groups.begin(), groups.begin() + got, group) != groups.begin() + got;
}

// Gives a new file the permission bits of the file it replaces, and its
// owner and group as far as the process may set them (root: both; others:
// a group they are in). Returns 0 or the errno value.
int TakeModeAndOwner(int fd, const struct stat& old) {
  if (geteuid() == 0) {
    if (fchown(fd, old.st_uid, old.st_gid) != 0) {
      // A file system that refuses (root squashed over NFS) keeps ours.
    }
  } else if (InGroup(old.st_gid)) {
    if (fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
      // As above: the group stays ours.
    }
  }
  return fchmod(fd, old.st_mode & 0777) != 0 ? errno : 0;
}

// The character devices that a file may be: /dev/null, which the board's
// outputs may be linked to, and /dev/full (a disk that is always full).
// Neither ever blocks, and both have length 0, so that a run reads nothing
// from them: an output there is probed, appended to and replaced like a file.
bool IsNullDevice(const struct stat& st) {
  return S_ISCHR(st.st_mode) && major(st.st_rdev) == 1 && (minor(st.st_rdev) == 3 || minor(st.st_rdev) == 7);
}

const char* KindOf(const struct stat& st) {
  if (S_ISFIFO(st.st_mode)) return "a FIFO";
  if (S_ISSOCK(st.st_mode)) return "a socket";
  if (S_ISCHR(st.st_mode)) return "a character device";
  if (S_ISBLK(st.st_mode)) return "a block device";
  return "not a regular file";
}

// True where a replacement of this existing file writes it in place: a
// file with several names keeps them all only so, and a null device (a
// bulletin linked to /dev/null) is written as it is, where a rename would
// put a plain file in its place.
bool ReplacedInPlace(const struct stat& st) { return st.st_nlink > 1 || !S_ISREG(st.st_mode); }

// What faccessat says to `mode` on the entry of a held folder, for the
// effective user and group: 0 or the errno value.
int AccessAt(const HeldFolder& folder, const std::string& entry, int mode) {
  return faccessat(folder.get(), entry.c_str(), mode, AT_EACCESS) == 0 ? 0 : errno;
}

// Takes O_NONBLOCK off again: the open is done, and a regular file's reads
// and writes behave the same either way. Returns 0 or the errno value.
int ClearNonBlocking(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0) return errno;
  if ((flags & O_NONBLOCK) == 0) return 0;
  return fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 ? errno : 0;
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
        return Failure(kFileAlreadyOpen, "lock", name, "", 0,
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
        flags |= O_RDONLY | O_CREAT;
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
      return Failure(ErrorNumberFromOs(error), operation, name, at.hostPath, error,
                     std::move(reason));
    }
    auto opened = std::make_unique<PosixFile>(fd, std::string(name), at.hostPath);
    if (fstat(fd, &st) != 0) return opened->Fail(ErrorNumberFromOs(errno), operation, errno);
    if (!S_ISREG(st.st_mode) && !IsNullDevice(st)) {
      opened.reset();
      return NotARegularFile(name, at.hostPath, operation, st);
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
      return Failure(ErrorNumberFromOs(errno), "remove", name, at.hostPath, errno);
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
      return Failure(ErrorNumberFromOs(errno), "rename", from, source.hostPath, errno,
                     "renaming it to " + target.hostPath);
    }
    if (const int error = SyncFolder(target.folder.get()); error != 0) {
      return Failure(ErrorNumberFromOs(error), "sync", to, target.hostPath, error,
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
      if (errno != ENOENT) return Failure(ErrorNumberFromOs(errno), "open", name, at.hostPath, errno);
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
      return Failure(kBadFileName, "create", temporaryName, "", 0, "not a file name");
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
        return Failure(ErrorNumberFromOs(errno), "remove", temporaryName, scratchPath,
                       errno, "an entry left there by another run cannot be removed");
      }
      fd = OpenAt(folder.get(), scratchEntry.c_str(), flags, mode);
      if (fd < 0 && errno == EEXIST) {
        return Failure(kFileAlreadyExists, "create", temporaryName, scratchPath, EEXIST,
                       "something was made there again as soon as it was removed");
      }
    }
    if (fd < 0) {
      const int error = errno;
      if (exists && (error == EACCES || error == EPERM || error == EROFS)) {
        // The folder may not be written, but the file may be.
        if (ReplaceInPlace(name, at.hostPath, folder, target, true, file) == kNoError) return kNoError;
      }
      return Failure(ErrorNumberFromOs(error), "create", temporaryName, scratchPath, error);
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
      return Failure(kPathFileAccessError, operation, name, hostPath, ELOOP,
                     hostPath + " became a symbolic link as it was opened");
    }
    if (S_ISDIR(st.st_mode)) return Failure(kPathFileAccessError, operation, name, hostPath, EISDIR);
    // No system call failed: the reason alone says what is wrong.
    return Failure(kPathFileAccessError, operation, name, hostPath, 0,
                   std::string("it is ") + KindOf(st) + ", not a regular file");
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
      return Failure(ErrorNumberFromOs(error), "open", name, hostPath, error, std::move(reason));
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
    if (fstatat(folder.get(), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return part;
    std::vector<std::string> names;
    if (ListHeldFolder(folder, &names) != 0) return part;
    if (const std::string* match = MatchDosComponent(names, part)) return *match;
    return std::nullopt;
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
            const int fd = OpenAt(below.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
            if (fd < 0) {
              *walk = WalkFailure{errno, ChildPath(below.path, ".."), {}};
              return folderError(walk->osError, i);
            }
            levels.back() = HeldFolder{std::make_shared<const UniqueFd>(fd), ParentOf(below.path)};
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
        const int fd = OpenAt(at.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
          *walk = WalkFailure{errno, ChildPath(at.path, ".."), {}};
          return walk->osError;
        }
        next = HeldFolder{std::make_shared<const UniqueFd>(fd), ParentOf(at.path)};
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
    return Failure(number, operation, name, hostPath, walk.osError, walk.reason);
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
  return MakePosixFileSystem(HeldFolder{std::make_shared<const UniqueFd>(fd), path}, std::move(drives));
}

}  // namespace kudo
