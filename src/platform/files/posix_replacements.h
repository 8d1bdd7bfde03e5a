#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/files/folder_walk.h"
#include "platform/files/in_place_replacement.h"
#include "platform/files/posix_file.h"
#include "platform/files/scratch_replacement.h"

namespace kudo {

// The two ways the POSIX file system puts a new content in place; which one
// a replacement is, it says (WritesInPlace).

// A replacement written to a temporary file in the file's folder, given the
// old file's mode and owner, and renamed over the file on Commit.
class TemporaryReplacement final : public ScratchReplacement<PosixFile> {
 public:
  TemporaryReplacement(std::unique_ptr<PosixFile> scratch, HeldFolder folder, std::string scratchEntry,
                       std::string targetEntry, std::string name, std::string targetPath)
      : ScratchReplacement(std::move(scratch)),
        folder_(std::move(folder)),
        scratchEntry_(std::move(scratchEntry)),
        targetEntry_(std::move(targetEntry)),
        name_(std::move(name)),
        targetPath_(std::move(targetPath)) {}
  ~TemporaryReplacement() override { Close(); }

 private:
  FileStatus RenameOverTheFile() override;
  FileStatus Settle() override;
  void RemoveScratch() override;

  HeldFolder folder_;
  std::string scratchEntry_;
  std::string targetEntry_;
  std::string name_;
  std::string targetPath_;
};

// A replacement written straight into the file, for a file with several
// names, a file in a folder where no temporary file may be made, or a
// device. Commit cuts a regular file to the end of what was written and
// syncs it; until then, and after a crash, the file holds new bytes over
// old ones.
class InPlaceReplacement final : public WrittenInPlace<PosixFile> {
 public:
  InPlaceReplacement(std::unique_ptr<PosixFile> file, bool regular)
      : WrittenInPlace(std::move(file)), regular_(regular) {}

 private:
  FileStatus CutTo(std::int64_t end) override { return regular_ ? file_->Truncate(end) : kNoError; }

  bool regular_;
};

// True where a replacement of this existing file writes it in place: a
// file with several names keeps them all only so, and a null device (a
// bulletin linked to /dev/null) is written as it is, where a rename would
// put a plain file in its place.
bool ReplacedInPlace(const struct stat& st);

// Gives a new file the permission bits of the file it replaces, and its
// owner and group as far as the process may set them (root: both; others:
// a group they are in). Returns 0 or the errno value.
int TakeModeAndOwner(int fd, const struct stat& old);

}  // namespace kudo
