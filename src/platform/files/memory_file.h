#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/error_numbers.h"
#include "platform/files/file_system.h"

namespace kudo {

// A file whose bytes live in memory, for text that is written whole before
// it goes to disk. Nothing fails except a use after Close (error 52), and
// a write into a read-only one (error 54).
class MemoryFile final : public File {
 public:
  MemoryFile() = default;
  // An empty file that may only be read: a board file that is missing,
  // opened with kBinaryRead, for which nothing is created.
  static MemoryFile Absent() {
    MemoryFile file;
    file.readOnly_ = true;
    return file;
  }

  FileStatus ReadAt(std::int64_t offset, void* buf, std::size_t n, std::size_t* got) override {
    *got = 0;
    if (closed_) return kBadFileNameOrNumber;
    if (offset < 0 || static_cast<std::uint64_t>(offset) >= bytes_.size()) return kNoError;
    *got = std::min(n, bytes_.size() - static_cast<std::size_t>(offset));
    std::memcpy(buf, bytes_.data() + offset, *got);
    return kNoError;
  }
  FileStatus WriteAt(std::int64_t offset, const void* data, std::size_t n) override {
    if (closed_) return kBadFileNameOrNumber;
    if (readOnly_) return kBadFileMode;
    const std::size_t at = static_cast<std::size_t>(offset);
    if (bytes_.size() < at + n) bytes_.resize(at + n, '\0');
    if (n != 0) std::memcpy(bytes_.data() + at, data, n);
    return kNoError;
  }
  FileStatus Length(std::int64_t* length) override {
    if (closed_) return kBadFileNameOrNumber;
    *length = static_cast<std::int64_t>(bytes_.size());
    return kNoError;
  }
  FileStatus Sync() override { return closed_ ? kBadFileNameOrNumber : kNoError; }
  FileStatus Close() override {
    closed_ = true;
    return kNoError;
  }

  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
  bool closed_ = false;
  bool readOnly_ = false;
};

}  // namespace kudo
