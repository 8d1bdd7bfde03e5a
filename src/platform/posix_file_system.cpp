#include "platform/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/dos_path.h"
#include "platform/error_numbers.h"
#include "platform/os_error.h"

namespace kudo {

namespace {

int ListFolder(const std::string& folder, std::vector<std::string>* names) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return errno;
  int error = 0;
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(dir);
    if (entry == nullptr) {
      error = errno;
      break;
    }
    const std::string_view entryName = entry->d_name;
    if (entryName != "." && entryName != "..") names->emplace_back(entryName);
  }
  closedir(dir);
  return error;
}

bool EntryExists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

std::string ParentOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The error number for an operation on `path` that failed with errno
// `error`: a missing entry is a missing file when its folder exists, and a
// missing folder otherwise.
int ErrorFor(int error, const std::string& path) {
  if (error == ENOENT && !IsFolder(ParentOf(path))) {
    return ErrorNumberFromOs(error, OsErrorPlace::kFolder);
  }
  return ErrorNumberFromOs(error, OsErrorPlace::kFile);
}

class PosixFile : public File {
 public:
  explicit PosixFile(int fd) : fd_(fd) {}
  ~PosixFile() override {
    if (fd_ >= 0) close(fd_);
  }
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  int ReadAt(std::int64_t offset, void* buf, std::size_t n, std::size_t* got) override {
    *got = 0;
    if (fd_ < 0) return kBadFileNameOrNumber;
    if (offset < 0) return kBadRecordNumber;
    char* out = static_cast<char*>(buf);
    while (*got < n) {
      const ssize_t r = pread(fd_, out + *got, n - *got, static_cast<off_t>(offset + *got));
      if (r < 0) {
        if (errno == EINTR) continue;
        return ErrorNumberFromOs(errno);
      }
      if (r == 0) break;  // end of file
      *got += static_cast<std::size_t>(r);
    }
    return kNoError;
  }

  int WriteAt(std::int64_t offset, const void* data, std::size_t n) override {
    if (fd_ < 0) return kBadFileNameOrNumber;
    if (offset < 0) return kBadRecordNumber;
    const char* in = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < n) {
      const ssize_t r = pwrite(fd_, in + done, n - done, static_cast<off_t>(offset + done));
      if (r < 0) {
        if (errno == EINTR) continue;
        return ErrorNumberFromOs(errno);
      }
      if (r == 0) return kDeviceIoError;  // no progress: never loop forever
      done += static_cast<std::size_t>(r);
    }
    return kNoError;
  }

  int Length(std::int64_t* length) override {
    if (fd_ < 0) return kBadFileNameOrNumber;
    struct stat st;
    if (fstat(fd_, &st) != 0) return ErrorNumberFromOs(errno);
    *length = st.st_size;
    return kNoError;
  }

  int Sync() override {
    if (fd_ < 0) return kBadFileNameOrNumber;
    while (fsync(fd_) != 0) {
      if (errno == EINTR) continue;
      // A device or pipe that cannot be synchronised holds nothing to sync.
      if (errno == EINVAL || errno == EROFS) return kNoError;
      return ErrorNumberFromOs(errno);
    }
    return kNoError;
  }

  int Close() override {
    if (fd_ < 0) return kNoError;
    const int rc = close(fd_);
    fd_ = -1;
    // After EINTR the descriptor is released on Linux; it must not be retried.
    if (rc != 0 && errno != EINTR) return ErrorNumberFromOs(errno);
    return kNoError;
  }

 private:
  int fd_;
};

// Takes the exclusive advisory lock of kLockedOutput, then empties the file.
int LockAndEmpty(int fd) {
  int rc;
  do {
    rc = flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) return errno == EWOULDBLOCK ? kFileAlreadyOpen : ErrorNumberFromOs(errno);
  // Only a regular file has a length to cut; a device (a log linked to
  // /dev/null) is written as it is, as O_TRUNC would leave it.
  struct stat st;
  if (fstat(fd, &st) == 0 && !S_ISREG(st.st_mode)) return kNoError;
  do {
    rc = ftruncate(fd, 0);
  } while (rc != 0 && errno == EINTR);
  return rc != 0 ? ErrorNumberFromOs(errno) : kNoError;
}

class PosixFileSystem : public FileSystem {
 public:
  explicit PosixFileSystem(DosPathBase base) : base_(std::move(base)) {}

  int Open(std::string_view name, OpenMode mode, std::unique_ptr<File>* file) override {
    std::string path;
    if (const int rc = Resolve(name, &path); rc != kNoError) return rc;
    int flags = O_CLOEXEC | O_NOCTTY;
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
    int fd;
    do {
      fd = open(path.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return ErrorFor(errno, path);
    struct stat st;
    if (fstat(fd, &st) != 0) {
      const int error = errno;
      close(fd);
      return ErrorNumberFromOs(error);
    }
    if (S_ISDIR(st.st_mode)) {
      close(fd);
      return kPathFileAccessError;
    }
    if (mode == OpenMode::kLockedOutput) {
      if (const int rc = LockAndEmpty(fd); rc != kNoError) {
        close(fd);
        return rc;
      }
    }
    *file = std::make_unique<PosixFile>(fd);
    return kNoError;
  }

  int Remove(std::string_view name) override {
    std::string path;
    if (const int rc = Resolve(name, &path); rc != kNoError) return rc;
    if (unlink(path.c_str()) != 0) return ErrorFor(errno, path);
    return kNoError;
  }

  int Rename(std::string_view from, std::string_view to) override {
    std::string fromPath;
    std::string toPath;
    if (const int rc = Resolve(from, &fromPath); rc != kNoError) return rc;
    if (const int rc = Resolve(to, &toPath); rc != kNoError) return rc;
    if (rename(fromPath.c_str(), toPath.c_str()) != 0) {
      const int error = errno;
      const int number = ErrorFor(error, fromPath);
      return number == kFileNotFound ? ErrorFor(error, toPath) : number;
    }
    return SyncFolder(ParentOf(toPath));
  }

 private:
  int Resolve(std::string_view name, std::string* path) const {
    return ResolveDosPath(name, base_, ListFolder, EntryExists, path);
  }

  // Makes a rename durable. A folder that cannot be opened or does not
  // support syncing is left as it is; only a real I/O failure is reported.
  static int SyncFolder(const std::string& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return kNoError;
    int rc;
    do {
      rc = fsync(fd);
    } while (rc != 0 && errno == EINTR);
    const int error = rc != 0 ? errno : 0;
    close(fd);
    return error == EIO || error == ENOSPC || error == EDQUOT ? ErrorNumberFromOs(error)
                                                              : kNoError;
  }

  DosPathBase base_;
};

std::string ProcessDirectory() {
  std::vector<char> buf(4096);
  while (getcwd(buf.data(), buf.size()) == nullptr) {
    if (errno != ERANGE) return {};
    buf.resize(buf.size() * 2);
  }
  return buf.data();
}

// An absolute form of `path` (relative paths start at `from`, an empty
// path is `from` itself), with symbolic links resolved where the path
// exists, so that folders compare by what they are. Never empty.
std::string AbsoluteFolder(std::string_view path, std::string_view from) {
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
  if (char* real = realpath(absolute.c_str(), nullptr)) {
    absolute.assign(real);
    std::free(real);
  }
  return absolute;
}

}  // namespace

DriveMap DriveMapFromEnvironment() {
  DriveMap drives;
  std::string variable = "KUDO_DRIVE_A";
  for (int i = 0; i < 26; ++i) {
    variable.back() = static_cast<char>('A' + i);
    const char* value = std::getenv(variable.c_str());
    if (value != nullptr && *value != '\0') drives[i] = value;
  }
  return drives;
}

std::unique_ptr<FileSystem> MakePosixFileSystem(std::string currentDirectory, DriveMap drives) {
  std::string cwd = AbsoluteFolder(currentDirectory, ProcessDirectory());
  for (std::optional<std::string>& folder : drives) {
    if (folder) folder = AbsoluteFolder(*folder, cwd);
  }
  return std::make_unique<PosixFileSystem>(DosPathBase{std::move(cwd), std::move(drives)});
}

}  // namespace kudo
