/*
 * Reads, writes, syncs and cuts a real file through one descriptor, and turns failures into a
 * FileStatus carrying the DOS name, host path and errno value. The descriptor is the state the
 * methods share: Close sets it to -1, after which reads, writes and the other operations are
 * refused while a second Close succeeds. Transfers pass absolute offsets, so no file position
 * links one call to the next. The free functions work on a bare descriptor or stat result, for the
 * code that opens files.
 */
#include "platform/files/posix_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>

#include "platform/error_numbers.h"
#include "platform/files/folder_sync.h"
#include "platform/files/os_error.h"

namespace kudo {

FileStatus PosixFailure(int number, std::string_view operation, std::string_view name, std::string hostPath,
                        int osError, std::string reason) {
  return FileFailure{number, std::string(operation), std::string(name), std::move(hostPath), osError,
                     std::move(reason)};
}

// An error from this close is lost; a caller that needs it calls Close first, which leaves nothing
// to close here.
PosixFile::~PosixFile() {
  if (fd_ >= 0) close(fd_);
}

// A short read is a success: 8 bytes asked at offset 6 of a 10-byte file give *got = 4, then pread
// returns 0 and the loop ends. After an error *got still counts the bytes already read.
FileStatus PosixFile::ReadAt(std::int64_t offset, void* buf, std::size_t n, std::size_t* got) {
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

// Not atomic: when a later pwrite fails, the bytes of the earlier ones stay in the file.
FileStatus PosixFile::WriteAt(std::int64_t offset, const void* data, std::size_t n) {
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

FileStatus PosixFile::Length(std::int64_t* length) {
  if (fd_ < 0) return Fail(kBadFileNameOrNumber, "length", 0, "the file is closed");
  struct stat st;
  if (fstat(fd_, &st) != 0) return Fail(ErrorNumberFromOs(errno), "length", errno);
  *length = st.st_size;
  return kNoError;
}

FileStatus PosixFile::Sync() {
  if (fd_ < 0) return Fail(kBadFileNameOrNumber, "sync", 0, "the file is closed");
  const int error = FsyncRetryingInterrupts(fd_, ::fsync);
  // A device or pipe that cannot be synchronised holds nothing to sync.
  if (error == 0 || error == EINVAL || error == EROFS) return kNoError;
  return Fail(ErrorNumberFromOs(error), "sync", error);
}

FileStatus PosixFile::Close() {
  if (fd_ < 0) return kNoError;
  const int rc = close(fd_);
  // Cleared before the result is looked at, so that after a failed close the destructor cannot
  // close a number the system may have given to another file.
  fd_ = -1;
  // After EINTR the descriptor is released on Linux; it must not be retried.
  if (rc != 0 && errno != EINTR) return Fail(ErrorNumberFromOs(errno), "close", errno);
  return kNoError;
}

FileStatus PosixFile::Truncate(std::int64_t length) {
  if (fd_ < 0) return Fail(kBadFileNameOrNumber, "write", 0, "the file is closed");
  int rc;
  do {
    rc = ftruncate(fd_, static_cast<off_t>(length));
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) return Fail(ErrorNumberFromOs(errno), "write", errno, "cutting it to its new length");
  return kNoError;
}

FileStatus PosixFile::Fail(int number, std::string_view operation, int osError, std::string reason) {
  return PosixFailure(number, operation, name_, hostPath_, osError, std::move(reason));
}

// The lock comes before the cut, so a file whose lock another process holds keeps its contents.
// The lock lasts until the descriptor is closed.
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

bool IsNullDevice(const struct stat& st) {
  // Matched by Linux device number, 1:3 for /dev/null and 1:7 for /dev/full, so the name it was
  // reached by does not matter.
  return S_ISCHR(st.st_mode) && major(st.st_rdev) == 1 && (minor(st.st_rdev) == 3 || minor(st.st_rdev) == 7);
}

const char* KindOf(const struct stat& st) {
  if (S_ISFIFO(st.st_mode)) return "a FIFO";
  if (S_ISSOCK(st.st_mode)) return "a socket";
  if (S_ISCHR(st.st_mode)) return "a character device";
  if (S_ISBLK(st.st_mode)) return "a block device";
  // Folders and links end here too, so a caller wanting to name them tests for them first.
  return "not a regular file";
}

int ClearNonBlocking(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0) return errno;
  if ((flags & O_NONBLOCK) == 0) return 0;
  // Writes back the flags just read less one bit, so the others, such as O_APPEND, are kept.
  return fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 ? errno : 0;
}

}  // namespace kudo
