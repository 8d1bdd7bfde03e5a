#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/error_numbers.h"
#include "platform/files/dos_path.h"
#include "platform/files/host_file_system.h"
#include "platform/files/host_path.h"
#include "platform/files/in_place_replacement.h"
#include "platform/files/memory_file.h"
#include "platform/files/os_error.h"
#include "platform/files/scratch_replacement.h"
#include "platform/files/windows/windows_file.h"
#include "platform/files/windows/windows_paths.h"
#include "platform/windows/windows_text.h"

namespace kudo {

namespace {

// Every open shares the file for reading, writing and deleting, so that the
// board, which keeps its files open while callers are on, goes on running.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The Windows error code of the call that just failed.
int LastError() { return static_cast<int>(GetLastError()); }

bool Succeeded(HANDLE handle) { return handle != INVALID_HANDLE_VALUE; }
bool Succeeded(BOOL done) { return done != FALSE; }

// Wine on a loaded machine now and then fails a call with
// ERROR_TOO_MANY_OPEN_FILES while the process holds only a few handles;
// Windows gives it only when handles run out. A call failed so is made
// again, up to five times 10 ms apart, before its failure stands.
template <class Call>
auto Retrying(Call call) {
  for (int tries = 1;; ++tries) {
    const auto result = call();
    if (Succeeded(result) || tries == 5 || GetLastError() != ERROR_TOO_MANY_OPEN_FILES) return result;
    Sleep(10);
  }
}

bool IsNullDeviceName(const std::string& hostPath) {
  std::string last = hostPath.substr(hostPath.find_last_of("\\/") + 1);
  last = last.substr(0, last.find('.'));
  while (!last.empty() && last.back() == ' ') last.pop_back();
  return EqualIgnoringCase(last, "NUL");
}

// A replacement written to a scratch file in the file's folder and moved
// over the file on Commit, written through to the disk.
class MovingReplacement final : public ScratchReplacement<WindowsFile> {
 public:
  MovingReplacement(std::unique_ptr<WindowsFile> scratch, std::string name, std::string scratchPath,
                    std::string targetPath, DWORD oldAttributes)
      : ScratchReplacement(std::move(scratch)),
        name_(std::move(name)),
        scratchPath_(std::move(scratchPath)),
        targetPath_(std::move(targetPath)),
        oldAttributes_(oldAttributes) {}
  ~MovingReplacement() override { Close(); }

 private:
  // An existing file is replaced with ReplaceFileW, which keeps its
  // attributes and security and takes a file held open with
  // FILE_SHARE_DELETE (as every open of this file system is); a new one is
  // moved into place, written through. A file that another program holds
  // open without FILE_SHARE_DELETE (a DOS board reading its bulletin to a
  // caller) cannot be replaced by name at all: its new bytes are copied
  // into it in place instead, so that the run still completes; only then
  // is the replacement not atomic.
  FileStatus RenameOverTheFile() override {
    const std::wstring scratch = WideText(scratchPath_);
    const std::wstring target = WideText(targetPath_);
    if (oldAttributes_ != INVALID_FILE_ATTRIBUTES && Retrying([&] {
          return ReplaceFileW(target.c_str(), scratch.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                              nullptr);
        })) {
      return kNoError;
    }
    if (Retrying([&] {
          return MoveFileExW(scratch.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
        })) {
      return kNoError;
    }
    const DWORD error = GetLastError();
    if (oldAttributes_ != INVALID_FILE_ATTRIBUTES &&
        (error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED)) {
      if (CopyInPlace() == ERROR_SUCCESS) {
        DeleteFileW(scratch.c_str());
        return kNoError;
      }
    }
    return WindowsFailure(ErrorNumberFromOs(static_cast<int>(error)), "rename", name_, targetPath_, error,
                          "moving " + scratchPath_ + " over it");
  }

  // The scratch file's bytes written over the file's own and the file cut
  // to them, flushed: 0 or the Windows error code.
  DWORD CopyInPlace() {
    const HANDLE from = CreateFileW(WideText(scratchPath_).c_str(), GENERIC_READ, kShareAll, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (from == INVALID_HANDLE_VALUE) return GetLastError();
    const HANDLE to = CreateFileW(WideText(targetPath_).c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD error = to == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
    std::string buffer(1 << 16, '\0');
    while (error == ERROR_SUCCESS) {
      DWORD got = 0;
      if (!ReadFile(from, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
        error = GetLastError();
        break;
      }
      if (got == 0) break;
      DWORD written = 0;
      if (!WriteFile(to, buffer.data(), got, &written, nullptr) || written != got) error = GetLastError();
    }
    if (error == ERROR_SUCCESS && (!SetEndOfFile(to) || !FlushFileBuffers(to))) error = GetLastError();
    if (to != INVALID_HANDLE_VALUE) CloseHandle(to);
    CloseHandle(from);
    return error;
  }
  void RemoveScratch() override { DeleteFileW(WideText(scratchPath_).c_str()); }

  std::string name_;
  std::string scratchPath_;
  std::string targetPath_;
  DWORD oldAttributes_;
};

// A replacement written straight into the file: a file with several names,
// the NUL device, or a file in a folder that takes no new file.
class InPlaceReplacement final : public WrittenInPlace<WindowsFile> {
 public:
  explicit InPlaceReplacement(std::unique_ptr<WindowsFile> file) : WrittenInPlace(std::move(file)) {}

 private:
  FileStatus CutTo(std::int64_t end) override { return file_->Truncate(end); }
};

class WindowsFileSystem final : public FileSystem {
 public:
  WindowsFileSystem(const std::string& home, const DriveMap& drives) {
    base_.currentDirectory = FullHostPath(home);
    for (std::size_t i = 0; i < drives.size(); ++i) {
      // A letter the sysop maps is that folder; any other is the real drive.
      base_.drives[i] = drives[i] ? FullHostPath(*drives[i])
                                  : std::string(1, static_cast<char>('A' + i)) + ":";
    }
  }

  FileStatus Open(std::string_view name, OpenMode mode, std::unique_ptr<File>* file) override {
    std::string path;
    if (const int rc = Locate(name, &path); rc != kNoError) return Unresolved(rc, "open", name);
    DWORD access = GENERIC_READ;
    DWORD disposition = OPEN_ALWAYS;
    switch (mode) {
      case OpenMode::kBinaryRead:
        disposition = OPEN_EXISTING;  // a missing file reads as empty (below), never created
        break;
      case OpenMode::kBinaryReadWrite:
        access = GENERIC_READ | GENERIC_WRITE;
        break;
      case OpenMode::kTextRead:
        disposition = OPEN_EXISTING;
        break;
      case OpenMode::kOutput:
      case OpenMode::kLockedOutput:
        access = GENERIC_WRITE;  // emptied once it is known to be a file (and locked)
        break;
    }
    const DWORD attributes = GetFileAttributesW(WideText(path).c_str());
    const bool creating = disposition == OPEN_ALWAYS && attributes == INVALID_FILE_ATTRIBUTES;
    const char* operation = creating ? "create" : "open";
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return WindowsFailure(kPathFileAccessError, operation, name, path, ERROR_ACCESS_DENIED,
                            "it is a folder, not a file");
    }
    std::unique_ptr<WindowsFile> opened;
    if (const FileStatus rc = OpenHandle(name, path, access, disposition, operation, &opened); rc != kNoError) {
      if (mode == OpenMode::kBinaryRead && rc.cause() != nullptr &&
          rc.cause()->osError == static_cast<int>(ERROR_FILE_NOT_FOUND)) {
        *file = std::make_unique<MemoryFile>(MemoryFile::Absent());
        return kNoError;
      }
      return rc;
    }
    if (mode == OpenMode::kLockedOutput) {
      if (opened->device()) {
        return opened->Fail(kPathFileAccessError, "lock", 0,
                            "not a regular file: a lock there would be shared with every other user of it");
      }
      OVERLAPPED whole{};
      if (!LockFileEx(opened->handle(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD,
                      &whole)) {
        const DWORD error = GetLastError();
        if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) {
          return opened->Fail(kFileAlreadyOpen, "lock", error, "another process holds its lock");
        }
        return opened->Fail(ErrorNumberFromOs(static_cast<int>(error)), "lock", error);
      }
    }
    if (mode == OpenMode::kOutput || mode == OpenMode::kLockedOutput) {
      if (const FileStatus rc = opened->Truncate(0); rc != kNoError) return rc;
    }
    *file = std::move(opened);
    return kNoError;
  }

  FileStatus Remove(std::string_view name) override {
    std::string path;
    if (const int rc = Locate(name, &path); rc != kNoError) return Unresolved(rc, "remove", name);
    if (!Retrying([&] { return DeleteFileW(WideText(path).c_str()); })) {
      const int error = LastError();
      return WindowsFailure(ErrorNumberFromOs(error), "remove", name, path, static_cast<DWORD>(error));
    }
    return kNoError;
  }

  FileStatus Rename(std::string_view from, std::string_view to) override {
    std::string source, target;
    if (const int rc = Locate(from, &source); rc != kNoError) return Unresolved(rc, "rename", from);
    if (const int rc = Locate(to, &target); rc != kNoError) return Unresolved(rc, "rename", to);
    if (!Retrying([&] {
          return MoveFileExW(WideText(source).c_str(), WideText(target).c_str(),
                             MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
        })) {
      const int error = LastError();
      return WindowsFailure(ErrorNumberFromOs(error), "rename", from, source, static_cast<DWORD>(error),
                            "renaming it to " + target);
    }
    return kNoError;
  }

  // Through a scratch file beside the file, moved over it on Commit; in
  // place for a file with several names, the NUL device, or where the
  // folder takes no new file but the file may be written.
  FileStatus Replace(std::string_view name, std::string_view temporaryName,
                     std::unique_ptr<Replacement>* file) override {
    std::string target;
    if (const int rc = Locate(name, &target); rc != kNoError) return Unresolved(rc, "open", name);
    const DWORD attributes = GetFileAttributesW(WideText(target).c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return WindowsFailure(kPathFileAccessError, "open", name, target, ERROR_ACCESS_DENIED,
                            "it is a folder, not a file");
    }
    if (exists && InPlace(target)) return ReplaceInPlace(name, target, file);

    DosPathPlan plan;
    if (PlanDosPath(temporaryName, base_, &plan) != kNoError || plan.components.empty()) {
      return WindowsFailure(kBadFileName, "create", temporaryName, "", 0, "not a file name");
    }
    const std::string scratchPath = target.substr(0, target.find_last_of('/') + 1) + plan.components.back();
    std::unique_ptr<WindowsFile> scratch;
    const std::wstring wideScratch = WideText(scratchPath);
    const auto createScratch = [&] {
      return Retrying([&] {
        return CreateFileW(wideScratch.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
      });
    };
    HANDLE handle = createScratch();
    if (handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS) {
      // A crashed run's file, or anything left there: it goes, then one more try.
      if (!DeleteFileW(wideScratch.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) {
        const int error = LastError();
        return WindowsFailure(ErrorNumberFromOs(error), "remove", temporaryName, scratchPath,
                              static_cast<DWORD>(error), "an entry left there by another run cannot be removed");
      }
      handle = createScratch();
    }
    if (handle == INVALID_HANDLE_VALUE) {
      const int error = LastError();
      if (exists && error == ERROR_ACCESS_DENIED) {
        // The folder may not be written, but the file may be.
        if (ReplaceInPlace(name, target, file) == kNoError) return kNoError;
      }
      return WindowsFailure(ErrorNumberFromOs(error), "create", temporaryName, scratchPath,
                            static_cast<DWORD>(error));
    }
    scratch = std::make_unique<WindowsFile>(handle, std::string(temporaryName), scratchPath, false);
    *file = std::make_unique<MovingReplacement>(std::move(scratch), std::string(name), scratchPath, target,
                                                attributes);
    return kNoError;
  }

  FileStatus Resolve(std::string_view name, std::string* hostPath) override {
    return Locate(name, hostPath);
  }

  // Asked by opening the file for writing without changing it; whether a
  // new entry may be made in a folder, Windows tells only by making one,
  // so that is taken as allowed.
  WriteAnswer MayWrite(std::string_view name) override {
    std::string path;
    if (Locate(name, &path) != kNoError) {
      return WriteAnswer{ERROR_PATH_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_PATH_NOT_FOUND, false};
    }
    WriteAnswer answer;
    const HANDLE handle = CreateFileW(WideText(path).c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      if (error != ERROR_FILE_NOT_FOUND) answer.intoFile = static_cast<int>(error);
    } else {
      CloseHandle(handle);
      answer.inPlace = InPlace(path);
    }
    return answer;
  }

 private:
  // The host path ("/" separated) a DOS name leads to: 0, or the error
  // number of a name that cannot be resolved.
  int Locate(std::string_view name, std::string* hostPath) {
    std::string slashed;
    const int rc = ResolveDosPath(
        name, base_, [](const std::string& folder, std::vector<std::string>* names) { return ListFolder(folder, names); },
        [](const std::string& path) { return HostEntryExists(path); }, &slashed);
    if (rc != kNoError) return rc;
    *hostPath = std::move(slashed);
    return kNoError;
  }

  // The failure of a name that does not resolve: for a folder on the way
  // that is missing, the path as written and the first folder missing.
  FileStatus Unresolved(int rc, const char* operation, std::string_view name) {
    if (rc != kPathNotFound) {
      return WindowsFailure(rc, operation, name, "", 0, name.empty() ? "the name is empty" : "");
    }
    std::string written;
    const auto none = [](const std::string&, std::vector<std::string>*) { return 0; };
    const auto all = [](const std::string&) { return true; };
    if (ResolveDosPath(name, base_, none, all, &written) != kNoError) return WindowsFailure(rc, operation, name, "", 0);
    std::string missing = ParentOf(written);
    for (std::string up = ParentOf(missing);
         up != missing && up != "." && GetFileAttributesW(WideText(up).c_str()) == INVALID_FILE_ATTRIBUTES;
         up = ParentOf(up)) {
      missing = up;
    }
    return WindowsFailure(rc, operation, name, written, ERROR_FILE_NOT_FOUND,
                          "the folder " + missing + " does not exist");
  }

  FileStatus OpenHandle(std::string_view name, const std::string& path, DWORD access, DWORD disposition,
                        const char* operation, std::unique_ptr<WindowsFile>* file) {
    const HANDLE handle = Retrying([&] {
      return CreateFileW(WideText(path).c_str(), access, kShareAll, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
    });
    if (handle == INVALID_HANDLE_VALUE) {
      const int error = LastError();
      return WindowsFailure(ErrorNumberFromOs(error), operation, name, path, static_cast<DWORD>(error));
    }
    const DWORD type = GetFileType(handle);
    const bool device = type != FILE_TYPE_DISK;
    auto opened = std::make_unique<WindowsFile>(handle, std::string(name), path, device);
    if (device && !(type == FILE_TYPE_CHAR && IsNullDeviceName(path))) {
      return opened->Fail(kPathFileAccessError, operation, 0,
                          type == FILE_TYPE_PIPE ? "it is a pipe, not a regular file"
                                                 : "it is a device, not a regular file");
    }
    *file = std::move(opened);
    return kNoError;
  }

  // A file with several names keeps them all only when written in place,
  // and the NUL device is written as it is.
  bool InPlace(const std::string& path) {
    if (IsNullDeviceName(path)) return true;
    const HANDLE handle = CreateFileW(WideText(path).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info;
    const bool linked = GetFileInformationByHandle(handle, &info) && info.nNumberOfLinks > 1;
    CloseHandle(handle);
    return linked;
  }

  FileStatus ReplaceInPlace(std::string_view name, const std::string& path, std::unique_ptr<Replacement>* file) {
    std::unique_ptr<WindowsFile> opened;
    if (const FileStatus rc = OpenHandle(name, path, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING, "open", &opened);
        rc != kNoError) {
      return rc;
    }
    *file = std::make_unique<InPlaceReplacement>(std::move(opened));
    return kNoError;
  }

  DosPathBase base_;
};

}  // namespace

std::unique_ptr<FileSystem> MakeHostFileSystem(HeldFolder home, DriveMap drives) {
  return std::make_unique<WindowsFileSystem>(home.path, drives);
}

std::unique_ptr<FileSystem> MakeHostFileSystem(std::string currentDirectory, DriveMap drives) {
  return std::make_unique<WindowsFileSystem>(currentDirectory, drives);
}

}  // namespace kudo
