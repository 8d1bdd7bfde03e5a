/*
 * Reads and writes a Windows file handle at offsets given by the caller, repeating the system call
 * until the whole request is done, the file ends or a call fails. INVALID_HANDLE_VALUE marks a
 * closed file, which every operation but Close reports as an error. Where device_ is set, the
 * handle has no positions or length: reads find nothing, and writes go out without an offset.
 * Failures carry the program's error number together with the Windows code, the operation and both
 * names of the file.
 */
#include "platform/files/windows/windows_file.h"

#include "platform/error_numbers.h"
#include "platform/files/os_error.h"

namespace kudo {

namespace {

// The largest single read or write the call takes, well below 4 GiB.
constexpr std::size_t kLargestTransfer = 1u << 30;

// Windows takes the offset as two 32-bit halves: 0x100000005 becomes Offset 5 and OffsetHigh 1.
// The other fields stay zero, so no event is attached.
OVERLAPPED At(std::int64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
  return at;
}

}  // namespace

FileStatus WindowsFailure(int number, std::string_view operation, std::string_view name, std::string hostPath,
                          unsigned long osError, std::string reason) {
  return FileFailure{number,           std::string(operation), std::string(name), std::move(hostPath),
                     static_cast<int>(osError), std::move(reason)};
}

// The result of this close is dropped; a caller that must know of a failure calls Close() first.
WindowsFile::~WindowsFile() {
  if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
}

FileStatus WindowsFile::Fail(int number, std::string_view operation, unsigned long osError, std::string reason) {
  return WindowsFailure(number, operation, name_, hostPath_, osError, std::move(reason));
}

// Reaching the end of the file is no error: the call succeeds with *got below n. After a failure
// *got still counts the bytes read before it.
FileStatus WindowsFile::ReadAt(std::int64_t offset, void* buf, std::size_t n, std::size_t* got) {
  *got = 0;
  if (handle_ == INVALID_HANDLE_VALUE) return Fail(kBadFileNameOrNumber, "read", ERROR_INVALID_HANDLE);
  if (offset < 0) return Fail(kBadRecordNumber, "read", ERROR_NEGATIVE_SEEK);
  if (device_) return kNoError;  // NUL reads as empty
  auto* bytes = static_cast<char*>(buf);
  while (*got < n) {
    OVERLAPPED at = At(offset + static_cast<std::int64_t>(*got));
    // The count Windows takes is a 32-bit DWORD, so a larger request goes in pieces: 2.5 GiB is
    // asked for as 1, 1 and 0.5 GiB.
    const DWORD want = static_cast<DWORD>(n - *got < kLargestTransfer ? n - *got : kLargestTransfer);
    DWORD read = 0;
    if (!ReadFile(handle_, bytes + *got, want, &read, &at)) {
      const DWORD error = GetLastError();
      // With an offset given, a synchronous read starting at or past the end fails with this code
      // instead of returning zero bytes.
      if (error == ERROR_HANDLE_EOF) break;
      return Fail(ErrorNumberFromOs(static_cast<int>(error)), "read", error);
    }
    if (read == 0) break;
    *got += read;
  }
  return kNoError;
}

FileStatus WindowsFile::WriteAt(std::int64_t offset, const void* data, std::size_t n) {
  if (handle_ == INVALID_HANDLE_VALUE) return Fail(kBadFileNameOrNumber, "write", ERROR_INVALID_HANDLE);
  // This must come before At(): an offset of -1 would turn into two halves of 0xFFFFFFFF, which
  // WriteFile takes as an order to append.
  if (offset < 0) return Fail(kBadRecordNumber, "write", ERROR_NEGATIVE_SEEK);
  const auto* bytes = static_cast<const char*>(data);
  std::size_t done = 0;
  while (done < n) {
    OVERLAPPED at = At(offset + static_cast<std::int64_t>(done));
    const DWORD want = static_cast<DWORD>(n - done < kLargestTransfer ? n - done : kLargestTransfer);
    DWORD written = 0;
    if (!WriteFile(handle_, bytes + done, want, &written, device_ ? nullptr : &at)) {
      const DWORD error = GetLastError();
      return Fail(ErrorNumberFromOs(static_cast<int>(error)), "write", error);
    }
    // A write that succeeds without taking a byte would repeat this loop forever, so it counts as
    // a full disk.
    if (written == 0) return Fail(kDiskFull, "write", ERROR_DISK_FULL);
    done += written;
  }
  return kNoError;
}

FileStatus WindowsFile::Length(std::int64_t* length) {
  *length = 0;
  if (handle_ == INVALID_HANDLE_VALUE) return Fail(kBadFileNameOrNumber, "length", ERROR_INVALID_HANDLE);
  if (device_) return kNoError;
  LARGE_INTEGER size;
  if (!GetFileSizeEx(handle_, &size)) {
    const DWORD error = GetLastError();
    return Fail(ErrorNumberFromOs(static_cast<int>(error)), "length", error);
  }
  *length = size.QuadPart;
  return kNoError;
}

FileStatus WindowsFile::Sync() {
  if (handle_ == INVALID_HANDLE_VALUE) return Fail(kBadFileNameOrNumber, "sync", ERROR_INVALID_HANDLE);
  if (device_) return kNoError;
  if (!FlushFileBuffers(handle_)) {
    const DWORD error = GetLastError();
    // A handle opened only for reading has nothing to flush.
    if (error == ERROR_ACCESS_DENIED || error == ERROR_INVALID_FUNCTION) return kNoError;
    return Fail(ErrorNumberFromOs(static_cast<int>(error)), "sync", error);
  }
  return kNoError;
}

FileStatus WindowsFile::Close() {
  if (handle_ == INVALID_HANDLE_VALUE) return kNoError;
  const HANDLE handle = handle_;
  // Marked closed before the result is known, so that after a failed close neither a second
  // Close() nor the destructor closes the same handle value again, which might belong to another
  // file by then.
  handle_ = INVALID_HANDLE_VALUE;
  if (!CloseHandle(handle)) {
    const DWORD error = GetLastError();
    return Fail(ErrorNumberFromOs(static_cast<int>(error)), "close", error);
  }
  return kNoError;
}

// Sets the end of the file through the handle, without moving a file position; a length beyond the
// present end extends the file. A failure is reported as a "write".
FileStatus WindowsFile::Truncate(std::int64_t length) {
  if (handle_ == INVALID_HANDLE_VALUE) return Fail(kBadFileNameOrNumber, "write", ERROR_INVALID_HANDLE);
  if (device_) return kNoError;
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = length;
  if (!SetFileInformationByHandle(handle_, FileEndOfFileInfo, &end, sizeof end)) {
    const DWORD error = GetLastError();
    return Fail(ErrorNumberFromOs(static_cast<int>(error)), "write", error);
  }
  return kNoError;
}

}  // namespace kudo
