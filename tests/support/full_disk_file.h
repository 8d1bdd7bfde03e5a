#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/error_numbers.h"
#include "platform/files/file_system.h"

namespace kudo::test {

// An empty file whose every write fails as on a full disk. It can stand for
// a replacement too, whose commit finds the disk full as well.
class FullDiskFile : public Replacement {
 public:
  FileStatus ReadAt(std::int64_t, void*, std::size_t, std::size_t* got) override {
    *got = 0;
    return 0;
  }
  FileStatus WriteAt(std::int64_t, const void*, std::size_t) override { return kDiskFull; }
  FileStatus Length(std::int64_t* length) override {
    *length = 0;
    return 0;
  }
  FileStatus Sync() override { return 0; }
  FileStatus Close() override { return 0; }
  FileStatus Commit() override { return kDiskFull; }
};

}  // namespace kudo::test
