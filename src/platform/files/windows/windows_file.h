#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files/file_system.h"

namespace kudo {

// The open file of the Windows file system; used by nothing above it.

// A failure with its cause: the error number, the operation, the DOS name,
// the host path, the Windows error code (0 for none) and a further fact.
FileStatus WindowsFailure(int number, std::string_view operation, std::string_view name, std::string hostPath,
                          unsigned long osError, std::string reason = {});

// An open file (a disk file, or the NUL device) held through its handle.
class WindowsFile : public File {
 public:
  WindowsFile(HANDLE handle, std::string name, std::string hostPath, bool device)
      : handle_(handle), name_(std::move(name)), hostPath_(std::move(hostPath)), device_(device) {}
  ~WindowsFile() override;
  WindowsFile(const WindowsFile&) = delete;
  WindowsFile& operator=(const WindowsFile&) = delete;

  FileStatus ReadAt(std::int64_t offset, void* buf, std::size_t n, std::size_t* got) override;
  FileStatus WriteAt(std::int64_t offset, const void* data, std::size_t n) override;
  FileStatus Length(std::int64_t* length) override;
  FileStatus Sync() override;
  FileStatus Close() override;

  // Cuts the file to `length` bytes (nothing for a device).
  FileStatus Truncate(std::int64_t length);

  // A failure of this file, naming it; `osError` is the Windows error code.
  FileStatus Fail(int number, std::string_view operation, unsigned long osError, std::string reason = {});

  HANDLE handle() const { return handle_; }
  bool device() const { return device_; }

 private:
  HANDLE handle_;
  std::string name_;
  std::string hostPath_;
  bool device_;
};

}  // namespace kudo
