#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

#include "platform/error_numbers.h"
#include "platform/files/file_system.h"

namespace kudo {

// The part of a Replacement that is written to a scratch file: reads,
// writes, the length and syncs go to the scratch file as they stand, and
// fail with error 52 once it is gone. A subclass puts the scratch file in
// place on Commit, discards it on Close, and resets `scratch_` in both.
template <class Scratch>
class ScratchReplacement : public Replacement {
 public:
  explicit ScratchReplacement(std::unique_ptr<Scratch> scratch) : scratch_(std::move(scratch)) {}
  ScratchReplacement(const ScratchReplacement&) = delete;
  ScratchReplacement& operator=(const ScratchReplacement&) = delete;

  int ReadAt(std::int64_t offset, void* buf, std::size_t n, std::size_t* got) override {
    *got = 0;
    if (!scratch_) return kBadFileNameOrNumber;
    return scratch_->ReadAt(offset, buf, n, got);
  }
  int WriteAt(std::int64_t offset, const void* data, std::size_t n) override {
    if (!scratch_) return kBadFileNameOrNumber;
    return scratch_->WriteAt(offset, data, n);
  }
  int Length(std::int64_t* length) override {
    if (!scratch_) return kBadFileNameOrNumber;
    return scratch_->Length(length);
  }
  int Sync() override {
    if (!scratch_) return kBadFileNameOrNumber;
    return scratch_->Sync();
  }

 protected:
  std::unique_ptr<Scratch> scratch_;
};

}  // namespace kudo
