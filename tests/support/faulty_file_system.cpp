#include "support/faulty_file_system.h"

#include "platform/error_numbers.h"
#include "platform/files/os_error.h"

namespace kudo::test {

namespace {

// The base's file (or replacement) with every operation counted and
// failable under `name`.
template <class Base>
class FaultyOf : public Base {
 public:
  FaultyOf(FaultyFileSystem& owner, std::string name, std::unique_ptr<Base> base)
      : owner_(owner), name_(std::move(name)), base_(std::move(base)) {}

  FileStatus ReadAt(std::int64_t offset, void* buf, std::size_t n, std::size_t* got) override {
    if (const FileStatus error = owner_.Tick(FileOp::kRead, name_); error != kNoError) {
      *got = 0;
      return error;
    }
    return base_->ReadAt(offset, buf, n, got);
  }
  FileStatus WriteAt(std::int64_t offset, const void* data, std::size_t n) override {
    if (const FileStatus error = owner_.Tick(FileOp::kWrite, name_); error != kNoError) {
      // As pwrite on a failing or full disk: the first half may be written.
      if (owner_.WritesPartly() && n >= 2) base_->WriteAt(offset, data, n / 2);
      return error;
    }
    return base_->WriteAt(offset, data, n);
  }
  FileStatus Length(std::int64_t* length) override {
    if (const FileStatus error = owner_.Tick(FileOp::kLength, name_); error != kNoError) return error;
    return base_->Length(length);
  }
  FileStatus Sync() override {
    if (const FileStatus error = owner_.Tick(FileOp::kSync, name_); error != kNoError) return error;
    return base_->Sync();
  }
  FileStatus Close() override {
    const FileStatus error = owner_.Tick(FileOp::kClose, name_);
    const FileStatus rc = base_->Close();
    return error != kNoError ? error : rc;
  }

 protected:
  FaultyFileSystem& owner_;
  std::string name_;
  std::unique_ptr<Base> base_;
};

using FaultyFile = FaultyOf<File>;

// The base's replacement, with every operation counted and failable as a
// file's under `name` (the scratch file's name, or the file's own where
// the base writes in place): the commit is a sync, a close and, for a
// scratch file, its rename and then the sync of its folder. A failed step
// before the rename discards the replacement; a failed folder sync leaves
// the new file in place, as on the real file system.
class FaultyReplacement : public FaultyOf<Replacement> {
 public:
  FaultyReplacement(FaultyFileSystem& owner, std::string name, bool inPlace, std::unique_ptr<Replacement> base)
      : FaultyOf(owner, std::move(name), std::move(base)), inPlace_(inPlace) {}

  FileStatus Commit() override {
    for (const FileOp step : {FileOp::kSync, FileOp::kClose, FileOp::kRename}) {
      if (step == FileOp::kRename && inPlace_) break;
      if (const FileStatus error = owner_.Tick(step, name_); error != kNoError) {
        base_->Close();
        return error;
      }
    }
    const FileStatus committed = base_->Commit();
    if (committed != kNoError || inPlace_) return committed;
    return owner_.Tick(FileOp::kSync, name_);
  }
  bool WritesInPlace() const override { return inPlace_; }

 private:
  bool inPlace_;
};

}  // namespace

FileStatus FaultyFileSystem::Replace(std::string_view name, std::string_view temporaryName,
                                     std::unique_ptr<Replacement>* file) {
  // The base decides how the file is put in place; its replacement's
  // steps are counted, starting with its open.
  std::unique_ptr<Replacement> base;
  // The base goes first, since only its replacement tells whether it writes in place, and so which
  // name to count under. A refusal by the base itself is returned uncounted.
  if (const FileStatus rc = base_.Replace(name, temporaryName, &base); rc != kNoError) return rc;
  const bool inPlace = base->WritesInPlace();
  const std::string opName(inPlace ? name : temporaryName);
  if (const FileStatus error = Tick(FileOp::kOpen, opName); error != kNoError) {
    // Closed without a commit, the replacement is given up.
    base->Close();
    return error;
  }
  *file = std::make_unique<FaultyReplacement>(*this, opName, inPlace, std::move(base));
  return kNoError;
}

FileStatus FaultyFileSystem::Tick(FileOp kind, std::string_view name) {
  // Both counters go up before the fault is looked at, so Count is right for a run with no fault
  // armed too. kAny has the last slot of the array.
  const long ofKind = ++counts_[static_cast<std::size_t>(kind)];
  const long ofAny = ++counts_[static_cast<std::size_t>(FileOp::kAny)];
  if (fired_ || failAt_ == 0) return kNoError;
  // With a name given, the number k plays no part: the first operation of that kind on that name
  // fails, however many came before.
  if (!failName_.empty()) {
    if (kind != failKind_ || name != failName_) return kNoError;
  } else {
    // k is compared with the count since construction, not since FailAt. After 5 reads,
    // FailAt(kRead, 6, ...) hits the next read, while k = 3 is already past and does not fire.
    const long k = failKind_ == FileOp::kAny ? ofAny : ofKind;
    if ((failKind_ != FileOp::kAny && failKind_ != kind) || k != failAt_) return kNoError;
  }
  fired_ = true;
  failedName_ = name;
  // The order must follow FileOp, whose value is the index. kAny has no name here, so Tick must be
  // called with a real kind.
  static constexpr const char* kNames[] = {"open", "read", "write", "length", "sync", "close", "remove", "rename"};
  std::string hostPath;
  // A name the base cannot resolve leaves the host path empty; the fault is still given.
  if (base_.Resolve(name, &hostPath) != kNoError) hostPath.clear();
  return FileFailure{failError_, kNames[static_cast<std::size_t>(kind)], std::string(name), hostPath,
                     ErrnoForErrorNumber(failError_), {}};
}

FileStatus FaultyFileSystem::Open(std::string_view name, OpenMode mode, std::unique_ptr<File>* file) {
  // Counted before the base is asked, so a failed open creates or empties no file.
  if (const FileStatus error = Tick(FileOp::kOpen, name); error != kNoError) return error;
  std::unique_ptr<File> base;
  if (const FileStatus rc = base_.Open(name, mode, &base); rc != kNoError) return rc;
  *file = std::make_unique<FaultyFile>(*this, std::string(name), std::move(base));
  return kNoError;
}

FileStatus FaultyFileSystem::Remove(std::string_view name) {
  if (const FileStatus error = Tick(FileOp::kRemove, name); error != kNoError) return error;
  return base_.Remove(name);
}

FileStatus FaultyFileSystem::Rename(std::string_view from, std::string_view to) {
  // A rename counts under its old name, so FailAtName has to be given `from`.
  if (const FileStatus error = Tick(FileOp::kRename, from); error != kNoError) return error;
  return base_.Rename(from, to);
}

}  // namespace kudo::test
