#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/error_numbers.h"
#include "platform/files/file_system.h"

namespace kudo {

// A board file that is not there, opened with kBinaryRead: it reads as an
// empty file, and nothing is created for it. Writing fails as it does on a
// file opened for reading only; so does any use after Close.
class AbsentFile final : public File {
 public:
  FileStatus ReadAt(std::int64_t, void*, std::size_t, std::size_t* got) override {
    *got = 0;
    return closed_ ? kBadFileNameOrNumber : kNoError;
  }
  FileStatus WriteAt(std::int64_t, const void*, std::size_t) override {
    return closed_ ? kBadFileNameOrNumber : kBadFileMode;
  }
  FileStatus Length(std::int64_t* length) override {
    if (closed_) return kBadFileNameOrNumber;
    *length = 0;
    return kNoError;
  }
  FileStatus Sync() override { return closed_ ? kBadFileNameOrNumber : kNoError; }
  FileStatus Close() override {
    closed_ = true;
    return kNoError;
  }

 private:
  bool closed_ = false;
};

}  // namespace kudo
