#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files/file_system.h"

namespace kudo {

// The open file of the real file system and what may be opened as one;
// the POSIX file system's own parts, used by nothing above it.

// A failure with its cause: the error number, the operation, the DOS name,
// the host path, the errno value (0 for none) and what the operation was
// doing when it failed.
FileStatus PosixFailure(int number, std::string_view operation, std::string_view name, std::string hostPath,
                        int osError, std::string reason = {});

// An open file of the real file system; its failures name it.
class PosixFile : public File {
 public:
  PosixFile(int fd, std::string name, std::string hostPath)
      : fd_(fd), name_(std::move(name)), hostPath_(std::move(hostPath)) {}
  ~PosixFile() override;
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  FileStatus ReadAt(std::int64_t offset, void* buf, std::size_t n, std::size_t* got) override;
  FileStatus WriteAt(std::int64_t offset, const void* data, std::size_t n) override;
  FileStatus Length(std::int64_t* length) override;
  FileStatus Sync() override;
  FileStatus Close() override;

  // Cuts the file to `length` bytes.
  FileStatus Truncate(std::int64_t length);

  // A failure of this file, naming it.
  FileStatus Fail(int number, std::string_view operation, int osError, std::string reason = {});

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

// Takes the exclusive advisory lock of kLockedOutput without waiting, then
// empties the file (a regular file only).
LockOutcome LockAndEmpty(int fd);

// The character devices that a file may be: /dev/null, which the board's
// outputs may be linked to, and /dev/full (a disk that is always full).
// Neither ever blocks, and both have length 0, so that a run reads nothing
// from them: an output there is probed, appended to and replaced like a file.
bool IsNullDevice(const struct stat& st);

// What a file that is not regular is, as a refusal names it ("a FIFO").
const char* KindOf(const struct stat& st);

// Takes O_NONBLOCK off again: the open is done, and a regular file's reads
// and writes behave the same either way. Returns 0 or the errno value.
int ClearNonBlocking(int fd);

}  // namespace kudo
