#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

#include "platform/error_numbers.h"
#include "platform/files/file_system.h"

namespace kudo {

// A Replacement written to a scratch file: reads, writes, the length and
// syncs go to the scratch file as they stand, and fail with error 52 once
// it is gone. Commit syncs and closes the scratch file, then has the
// subclass rename it over the file and settle the rename on disk; where
// any step before the rename's success fails, the scratch file is removed.
// Close discards it the same way. A subclass's destructor calls Close.
template <class Scratch>
class ScratchReplacement : public Replacement {
 public:
  explicit ScratchReplacement(std::unique_ptr<Scratch> scratch) : scratch_(std::move(scratch)) {}
  ScratchReplacement(const ScratchReplacement&) = delete;
  ScratchReplacement& operator=(const ScratchReplacement&) = delete;

  FileStatus ReadAt(std::int64_t offset, void* buf, std::size_t n, std::size_t* got) override {
    *got = 0;
    if (!scratch_) return kBadFileNameOrNumber;
    return scratch_->ReadAt(offset, buf, n, got);
  }
  FileStatus WriteAt(std::int64_t offset, const void* data, std::size_t n) override {
    if (!scratch_) return kBadFileNameOrNumber;
    return scratch_->WriteAt(offset, data, n);
  }
  FileStatus Length(std::int64_t* length) override {
    if (!scratch_) return kBadFileNameOrNumber;
    return scratch_->Length(length);
  }
  FileStatus Sync() override {
    if (!scratch_) return kBadFileNameOrNumber;
    return scratch_->Sync();
  }
  FileStatus Commit() final {
    if (!scratch_) return kBadFileNameOrNumber;
    FileStatus rc = scratch_->Sync();
    const FileStatus closed = scratch_->Close();
    if (rc == kNoError) rc = closed;
    if (rc == kNoError) rc = RenameOverTheFile();
    if (rc != kNoError) {
      Discard();
      return rc;
    }
    scratch_.reset();
    return Settle();
  }
  FileStatus Close() final {
    if (!scratch_) return kNoError;
    const FileStatus rc = scratch_->Close();
    Discard();
    return rc;
  }

 protected:
  // Renames the closed scratch file over the file (`scratch_` still held).
  virtual FileStatus RenameOverTheFile() = 0;
  // What makes a done rename last; the rename is not undone when it fails.
  virtual FileStatus Settle() { return kNoError; }
  // Removes the scratch file (closed, `scratch_` already let go).
  virtual void RemoveScratch() = 0;

  std::unique_ptr<Scratch> scratch_;

 private:
  void Discard() {
    scratch_.reset();
    RemoveScratch();
  }
};

}  // namespace kudo
