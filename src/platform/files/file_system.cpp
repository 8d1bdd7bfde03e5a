/*
 * Gives FileSystem its default behaviour for implementations that do not override it. Replace
 * opens the scratch file and hands it to a RenamingReplacement, which calls back into the same
 * FileSystem to rename or remove it.
 */
#include "platform/files/file_system.h"

#include "platform/error_numbers.h"
#include "platform/files/scratch_replacement.h"

namespace kudo {

namespace {

// A replacement written to a scratch file and renamed over the file.
class RenamingReplacement final : public ScratchReplacement<File> {
 public:
  RenamingReplacement(FileSystem& files, std::string name, std::string temporaryName,
                      std::unique_ptr<File> scratch)
      : ScratchReplacement(std::move(scratch)),
        files_(files),
        name_(std::move(name)),
        temporaryName_(std::move(temporaryName)) {}
  // Closes while the object is still whole: from a base destructor, a virtual call would no longer
  // reach RemoveScratch.
  ~RenamingReplacement() override { Close(); }

 private:
  FileStatus RenameOverTheFile() override {
    // Drops the open scratch file before its name is moved.
    scratch_.reset();
    return files_.Rename(temporaryName_, name_);
  }
  void RemoveScratch() override { files_.Remove(temporaryName_); }

  // Held by reference, so the file system must outlive the replacement.
  FileSystem& files_;
  std::string name_;
  std::string temporaryName_;
};

}  // namespace

FileStatus FileSystem::Replace(std::string_view name, std::string_view temporaryName,
                               std::unique_ptr<Replacement>* file) {
  std::unique_ptr<File> scratch;
  if (const FileStatus rc = Open(temporaryName, OpenMode::kOutput, &scratch); rc != kNoError) return rc;
  *file = std::make_unique<RenamingReplacement>(*this, std::string(name), std::string(temporaryName),
                                                std::move(scratch));
  return kNoError;
}

FileStatus FileSystem::Resolve(std::string_view name, std::string* hostPath) {
  hostPath->assign(name);
  return kNoError;
}

WriteAnswer FileSystem::MayWrite(std::string_view) { return {}; }

}  // namespace kudo
