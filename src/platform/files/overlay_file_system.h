#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/file_system.h"

namespace kudo {

// A file system standing over another one (the base) that keeps every
// change in memory: the base is only ever read.
//
// - Names are resolved by the base's rules (Resolve), and a name that
//   matches nothing there is matched, ignoring ASCII case, against the files
//   the overlay holds, so the run finds its own files as on disk.
// - Reading opens see the overlay first; a file the overlay does not hold is
//   opened in the base read-only (kBinaryRead of a missing file reads as
//   empty and creates nothing, as on the host).
// - Writing opens, emptying, creation, removal (a whiteout that hides the
//   base's file) and rename act on the overlay alone; a base file opened for
//   writing is copied into memory when it is first changed (until then it
//   is read from the base, so a large one that is only read costs no
//   memory). kLockedOutput is kOutput: nothing outside can see the overlay,
//   so there is nothing to lock against.
// - The errors are those the base would give: missing files and folders as
//   the base reports them, and, through the base's MayWrite, the refusals
//   its host would make (a read-only file, a folder the process may not
//   write).
//
// Open files share their bytes with the overlay, so a file that is renamed
// over or removed while open stays usable, as on POSIX. Files opened
// through the overlay must not outlive it.
class OverlayFileSystem : public FileSystem {
 public:
  explicit OverlayFileSystem(FileSystem& base);
  ~OverlayFileSystem() override;
  OverlayFileSystem(const OverlayFileSystem&) = delete;
  OverlayFileSystem& operator=(const OverlayFileSystem&) = delete;

  FileStatus Open(std::string_view name, OpenMode mode, std::unique_ptr<File>* file) override;
  FileStatus Remove(std::string_view name) override;
  FileStatus Rename(std::string_view from, std::string_view to) override;
  // Replaces as the host would, all in memory: checks that the host would
  // allow it (its folder writable, or the file itself where it exists),
  // then writes a scratch file and renames it (FileSystem::Replace), or
  // writes the file in place where the host would (the base's MayWrite
  // says so, or its folder takes no scratch file).
  FileStatus Replace(std::string_view name, std::string_view temporaryName,
                     std::unique_ptr<Replacement>* file) override;
  FileStatus Resolve(std::string_view name, std::string* hostPath) override;
  // The base's answer, so that a run through the overlay foretells the
  // refusals and the ways of writing its host would meet, as Replace meets
  // them.
  WriteAnswer MayWrite(std::string_view name) override { return base_.MayWrite(name); }

  // What the run changed, by host path in byte order: each file written,
  // created, emptied or renamed into place, with its final bytes...
  struct WrittenFile {
    std::string hostPath;
    std::string bytes;
  };
  std::vector<WrittenFile> WrittenFiles() const;
  // ...and each base file removed (and not created again).
  std::vector<std::string> DeletedFiles() const;
  // The same for one host path: the final bytes of a file the run wrote
  // there (nullptr: it wrote none), and whether it removed the base file
  // there.
  const std::string* WrittenBytes(const std::string& hostPath) const;
  bool Deleted(const std::string& hostPath) const;

  // Every host path the run's operations resolved a name to, with the DOS
  // name first used for it.
  const std::map<std::string, std::string>& NamesUsed() const { return names_; }

  // One file's bytes, shared by the overlay's names and open handles. A
  // base file opened for writing or renamed is held open as `base` and read
  // from there until it is first changed: only then are its bytes copied
  // into memory, so a large base file that is only read costs no memory.
  struct Node {
    std::string bytes;
    bool written = false;  // changed by the run (created, written, emptied, renamed)
    std::unique_ptr<File> base;  // while set, the bytes are this base file's
  };
  // Copies a node's base file into its bytes (no-op without one). Returns 0
  // or the base's error number.
  static FileStatus LoadBase(Node& node);

  // For the overlay's open files.
  FileStatus Fail(int number, const char* operation, std::string_view name, const std::string& hostPath,
                  int osError);
  FileStatus FailFromBase(const FileStatus& base, const char* operation, std::string_view name,
                          const std::string& hostPath);

 private:
  // A name of the overlay: a file, or a whiteout (no node) hiding the
  // base's file of that name.
  struct Entry {
    std::shared_ptr<Node> node;
    bool overBase = false;  // the base has (or had) a file of this name
  };
  // A resolved name: its host path, and whether the base resolves the name
  // to the same path (else the base is known to hold no file there).
  struct Resolved {
    std::string path;
    bool base = true;
  };
  // How a name stands in the base: 0 a file; 53 missing (its folder
  // exists); else the error opening it gives (76 folder missing, 75 a
  // folder, ...). `file` receives the open file where wanted.
  FileStatus Probe(std::string_view name, std::unique_ptr<File>* file);

  // Resolves the name of an operation, noting the name; a failure carries
  // the cause the base gives for the name.
  FileStatus ResolveEntry(std::string_view name, Resolved* resolved, const char* operation);
  FileStatus ResolveName(std::string_view name, Resolved* resolved);
  bool Whited(const std::string& path) const;
  FileStatus RefuseUnlessWritable(std::string_view name, const std::string& path, const char* operation);
  // `own`: the change is to the name's own entry (removal, rename), not a
  // new file where it leads.
  FileStatus RefuseUnlessFolderWritable(std::string_view name, const std::string& path, const char* operation,
                                        bool own);
  std::unique_ptr<File> Handle(std::shared_ptr<Node> node, std::string_view name, const std::string& path,
                               OpenMode mode);

  FileSystem& base_;
  std::map<std::string, Entry> entries_;
  std::map<std::string, std::string> names_;
};

}  // namespace kudo
