#pragma once

// A file system that passes everything to another one and gives each
// failure a cause, as the platform layer does: the DOS name, the host path
// below the board folder, the operation and an errno that fits the error.
// Where the file system below gave the failure its own cause, that one is
// kept, so the tests see the real platform's causes wherever it has them.

#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error_numbers.h"
#include "platform/process/error_output.h"
#include "platform/files/file_system.h"

namespace kudo::test {

class FailureRecordingFileSystem : public FileSystem {
 public:
  FailureRecordingFileSystem(FileSystem& base, std::string root) : base_(base), root_(std::move(root)) {}

  FileStatus Open(std::string_view name, OpenMode mode, std::unique_ptr<File>* file) override {
    std::unique_ptr<File> opened;
    const FileStatus rc = base_.Open(name, mode, &opened);
    if (rc != kNoError) return Record(rc, "open", name);
    *file = std::make_unique<RecordingFile>(*this, std::string(name), std::move(opened));
    return kNoError;
  }
  FileStatus Remove(std::string_view name) override { return Record(base_.Remove(name), "remove", name); }
  FileStatus Rename(std::string_view from, std::string_view to) override {
    return Record(base_.Rename(from, to), "rename", from);
  }
  FileStatus Resolve(std::string_view name, std::string* hostPath) override {
    *hostPath = HostPath(name);
    return kNoError;
  }
  WriteAnswer MayWrite(std::string_view name) override { return base_.MayWrite(name); }

 private:
  class RecordingFile : public File {
   public:
    RecordingFile(FailureRecordingFileSystem& files, std::string name, std::unique_ptr<File> base)
        : files_(files), name_(std::move(name)), base_(std::move(base)) {}
    FileStatus ReadAt(std::int64_t offset, void* buf, std::size_t n, std::size_t* got) override {
      return files_.Record(base_->ReadAt(offset, buf, n, got), "read", name_);
    }
    FileStatus WriteAt(std::int64_t offset, const void* data, std::size_t n) override {
      return files_.Record(base_->WriteAt(offset, data, n), "write", name_);
    }
    FileStatus Length(std::int64_t* length) override { return files_.Record(base_->Length(length), "length", name_); }
    FileStatus Sync() override { return files_.Record(base_->Sync(), "sync", name_); }
    FileStatus Close() override { return files_.Record(base_->Close(), "close", name_); }

   private:
    FailureRecordingFileSystem& files_;
    std::string name_;
    std::unique_ptr<File> base_;
  };

  std::string HostPath(std::string_view name) const {
    std::string path = root_ + "/";
    for (char c : name) path += c == '\\' ? '/' : c;
    return path;
  }

  FileStatus Record(const FileStatus& rc, const char* operation, std::string_view name) {
    if (rc == kNoError || rc.cause() != nullptr) return rc;
    const int number = rc.number();
    return FileFailure{number, operation, std::string(name), HostPath(name), OsErrorFor(number, name), ""};
  }

  int OsErrorFor(int rc, std::string_view name) const {
    switch (rc) {
      case kFileNotFound:
      case kPathNotFound:
        return ENOENT;
      case kPathFileAccessError: {
        struct stat st;
        const bool folder = stat(HostPath(name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        return folder ? EISDIR : EACCES;
      }
      case kDiskFull:
        return ENOSPC;
      default:
        return EIO;
    }
  }

  FileSystem& base_;
  std::string root_;
};

// Standard error as a test sees it: the lines the run wrote.
class CapturedErrors : public ErrorOutput {
 public:
  void WriteLine(std::string_view text) override { lines.emplace_back(text); }
  std::vector<std::string> lines;
};

}  // namespace kudo::test
