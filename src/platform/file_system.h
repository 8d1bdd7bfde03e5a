#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace kudo {

// Every operation returns the program's error number (see error_numbers.h),
// or 0 on success. Operating-system errors are mapped in one place
// (os_error.h).

// An open file. Positions are byte offsets from the start of the file.
class File {
 public:
  virtual ~File() = default;
  // Reads up to n bytes at offset into buf; *got is the number read, which
  // is short only where the file ends.
  virtual int ReadAt(std::int64_t offset, void* buf, std::size_t n, std::size_t* got) = 0;
  // Writes n bytes at offset, all of them or an error.
  virtual int WriteAt(std::int64_t offset, const void* data, std::size_t n) = 0;
  // The current length of the file.
  virtual int Length(std::int64_t* length) = 0;
  // Forces written data to stable storage.
  virtual int Sync() = 0;
  // Closes the file; further calls are not allowed. The destructor closes a
  // file that is still open, ignoring errors.
  virtual int Close() = 0;
};

enum class OpenMode {
  kBinaryRead,       // read only; a missing file is created empty
  kBinaryReadWrite,  // read and write; a missing file is created empty
  kTextRead,         // read only; the file must exist (error 53)
  kOutput,           // write only; created, or emptied when it exists
};

// The file system, addressed by DOS names: "\" (or "/") separates folders,
// a component is matched case-insensitively where it does not exist as
// written, and a drive letter is resolved through the folder mapped to it.
// Every open is shared: nothing is locked.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual int Open(std::string_view name, OpenMode mode, std::unique_ptr<File>* file) = 0;
  virtual int Remove(std::string_view name) = 0;
  // Replaces `to` with `from` in one step (both in the same folder).
  virtual int Rename(std::string_view from, std::string_view to) = 0;
};

}  // namespace kudo
