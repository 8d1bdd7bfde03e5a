#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "platform/files/file_system.h"

namespace kudo::test {

// The kinds of file operation a FaultyFileSystem counts.
enum class FileOp { kOpen, kRead, kWrite, kLength, kSync, kClose, kRemove, kRename, kAny };

// A FileSystem that passes every operation to another one, counts them, and
// makes one chosen operation fail: the k-th (from 1) of a kind, or of any
// kind, gives a chosen error number. A failed operation does nothing, except
// a failed close, which still closes (as a real close does), and, where
// WritePartly is set, a failed write of two bytes or more, which writes the
// first half of them first (as a short pwrite before the error does), so
// that a file written in place is left torn. The fault fires
// once; later operations pass again, so the run can clean up. Counting runs
// from construction, so a test can count a whole run first and then sweep
// k from 1 to that count. Files opened through it must not outlive it.
class FaultyFileSystem : public FileSystem {
 public:
  explicit FaultyFileSystem(FileSystem& base) : base_(base) {}

  // Arms the fault; k = 0 disarms it.
  void FailAt(FileOp kind, long k, int error) {
    failKind_ = kind;
    failAt_ = k;
    failError_ = error;
    failName_.clear();
    fired_ = false;
  }
  // Arms the fault for the first operation of `kind` on `name`.
  void FailAtName(FileOp kind, std::string name, int error) {
    FailAt(kind, 1, error);
    failName_ = std::move(name);
  }
  // A failed write writes the first half of its bytes first.
  void WritePartly(bool partly) { partly_ = partly; }
  bool WritesPartly() const { return partly_; }
  // Operations of a kind so far; kAny counts them all.
  long Count(FileOp kind) const { return counts_[static_cast<std::size_t>(kind)]; }
  bool Fired() const { return fired_; }
  // The DOS name the failed operation worked on ("from" for a rename).
  const std::string& FailedName() const { return failedName_; }

  FileStatus Open(std::string_view name, OpenMode mode, std::unique_ptr<File>* file) override;
  FileStatus Remove(std::string_view name) override;
  FileStatus Rename(std::string_view from, std::string_view to) override;
  // The base's replacement, as the base puts the file in place: its
  // operations counted under the scratch file's name (open, writes, and on
  // commit a sync, a close, the rename and the sync of its folder, which
  // fails with the new file in place), or under `name` where the base
  // writes the file in place (a sync and a close).
  FileStatus Replace(std::string_view name, std::string_view temporaryName,
                     std::unique_ptr<Replacement>* file) override;
  FileStatus Resolve(std::string_view name, std::string* hostPath) override { return base_.Resolve(name, hostPath); }
  WriteAnswer MayWrite(std::string_view name) override { return base_.MayWrite(name); }
  // Counts one operation on `name`; returns the fault to fail it with, or
  // 0. The fault's cause names the DOS name, the operation, the host path
  // the base resolves the name to and the errno a real failure of that
  // number carries (EIO for a device I/O error, ENOSPC for a full disk...).
  FileStatus Tick(FileOp kind, std::string_view name);

 private:
  FileSystem& base_;
  std::array<long, 9> counts_{};
  FileOp failKind_ = FileOp::kAny;
  long failAt_ = 0;
  int failError_ = 0;
  std::string failName_;
  bool fired_ = false;
  bool partly_ = false;
  std::string failedName_;
};

}  // namespace kudo::test
