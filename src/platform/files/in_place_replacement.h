#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

#include "platform/error_numbers.h"
#include "platform/files/file_system.h"

namespace kudo {

// A Replacement written straight into the file, as the host writes a file
// with several names, a device or a file in a folder that takes no scratch
// file: each write changes the file at once. Reads see the file up to the
// end of what was written, which is also its length; Commit cuts the file
// to that end (CutTo, given by the subclass), syncs and closes it. Until
// then, and after a crash, the file holds new bytes over old ones.
template <class Target>
class WrittenInPlace : public Replacement {
 public:
  explicit WrittenInPlace(std::unique_ptr<Target> file) : file_(std::move(file)) {}
  WrittenInPlace(const WrittenInPlace&) = delete;
  WrittenInPlace& operator=(const WrittenInPlace&) = delete;

  FileStatus ReadAt(std::int64_t offset, void* buf, std::size_t n, std::size_t* got) override {
    *got = 0;
    if (!file_) return kBadFileNameOrNumber;
    if (offset >= end_) return file_->ReadAt(offset, buf, 0, got);
    return file_->ReadAt(offset, buf, static_cast<std::size_t>(std::min<std::int64_t>(n, end_ - offset)), got);
  }
  FileStatus WriteAt(std::int64_t offset, const void* data, std::size_t n) override {
    if (!file_) return kBadFileNameOrNumber;
    const FileStatus rc = file_->WriteAt(offset, data, n);
    if (rc == kNoError) end_ = std::max(end_, offset + static_cast<std::int64_t>(n));
    return rc;
  }
  FileStatus Length(std::int64_t* length) override {
    if (!file_) return kBadFileNameOrNumber;
    *length = end_;
    return kNoError;
  }
  FileStatus Sync() override {
    if (!file_) return kBadFileNameOrNumber;
    return file_->Sync();
  }
  FileStatus Commit() final {
    if (!file_) return kBadFileNameOrNumber;
    FileStatus rc = CutTo(end_);
    if (rc == kNoError) rc = file_->Sync();
    const FileStatus closed = file_->Close();
    file_.reset();
    return rc != kNoError ? rc : closed;
  }
  FileStatus Close() final {
    if (!file_) return kNoError;
    const FileStatus rc = file_->Close();
    file_.reset();
    return rc;
  }
  bool WritesInPlace() const final { return true; }

 protected:
  // Drops what the file holds beyond `end`.
  virtual FileStatus CutTo(std::int64_t end) = 0;

  std::unique_ptr<Target> file_;

 private:
  std::int64_t end_ = 0;
};

}  // namespace kudo
