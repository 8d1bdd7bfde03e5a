#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace kudo {

// Every operation returns a FileStatus: the program's error number (see
// error_numbers.h), or 0 on success, with the cause of a failure. Operating-system errors are mapped in one place
// (os_error.h).
//
// Which operations are atomic, that is, leave after a failure or a crash
// either all of their change or none of it (each says so below):
//   atomic      Remove, Rename, and Replacement::Commit of a replacement
//               that does not write in place (WritesInPlace() false)
//   not atomic  WriteAt, an open that creates or empties a file, and every
//               write and the Commit of a replacement that writes in place
// A caller that must change several files as one unit (the day's outputs,
// day/day_outputs.h) builds that from these primitives itself.

// What a failed operation was working on, for the error report's detail.
struct FileFailure {
  int number = 0;         // the error number the operation returned
  std::string operation;  // "open", "create", "read", "write", "length", "sync", "close",
                          // "remove", "rename", "lock"
  std::string name;       // the file as the board names it (the DOS name given)
  std::string hostPath;   // the host path it resolved to; empty where it did not resolve
  int osError = 0;        // the operating system's errno; 0 where the system did not fail
  std::string reason;     // a further fact where the errno alone says too little
};

// The outcome of a file operation: the program's error number (0 for
// success), and for a failure the cause that the file system knew, where
// it knew one. It converts to and compares as its error number; a bare
// number is a failure without a known cause. Cheap to copy on success.
class FileStatus {
 public:
  FileStatus() = default;
  FileStatus(int number) : number_(number) {}  // NOLINT: a number is a status
  FileStatus(FileFailure cause)                // NOLINT: a cause is a failed status
      : number_(cause.number), cause_(std::make_shared<const FileFailure>(std::move(cause))) {}
  operator int() const { return number_; }  // NOLINT: compares as its number
  int number() const { return number_; }
  // The cause of a failure; null for success or where none is known.
  const FileFailure* cause() const { return cause_.get(); }

 private:
  int number_ = 0;
  std::shared_ptr<const FileFailure> cause_;
};

// An open file. Positions are byte offsets from the start of the file.
class File {
 public:
  virtual ~File() = default;
  // Reads up to n bytes at offset into buf; *got is the number read, which
  // is short only where the file ends.
  virtual FileStatus ReadAt(std::int64_t offset, void* buf, std::size_t n, std::size_t* got) = 0;
  // Writes n bytes at offset, all of them or an error. Not atomic: after
  // a failure or a crash any part of them may be in the file.
  virtual FileStatus WriteAt(std::int64_t offset, const void* data, std::size_t n) = 0;
  // The current length of the file.
  virtual FileStatus Length(std::int64_t* length) = 0;
  // Forces written data to stable storage.
  virtual FileStatus Sync() = 0;
  // Closes the file; further calls are not allowed. The destructor closes a
  // file that is still open, ignoring errors.
  virtual FileStatus Close() = 0;
};

// A whole new content for a file, put in its place by Commit, in one of two
// ways that WritesInPlace tells apart:
// - written apart from the file, in a scratch file (WritesInPlace false):
//   until Commit the file keeps its old bytes, and closing (or destroying)
//   a replacement that was not committed discards what was written;
// - written straight into the file (WritesInPlace true): each write
//   changes the file, and neither a close nor a failed Commit gives the
//   old bytes back.
class Replacement : public File {
 public:
  // Makes the bytes written so far the file's whole content, on stable
  // storage with its name, and closes the replacement; closed on failure
  // too. Atomic only for a scratch file: after a failure or a crash the
  // file holds either its old bytes or all of the new ones. Written in
  // place, it holds anything between. Called at most once.
  virtual FileStatus Commit() = 0;
  // True when the bytes go straight into the file (a file with several
  // names, a device, a folder where no scratch file may be made), so that
  // nothing of this replacement is atomic: a caller that wants the old
  // bytes kept until its last step writes nothing here before it.
  virtual bool WritesInPlace() const { return false; }
};

enum class OpenMode {
  // Read only; a missing file (in a folder that exists) reads as empty, and
  // nothing is created: the board's own files are never written.
  kBinaryRead,
  kBinaryReadWrite,  // read and write; a missing file is created empty
  kTextRead,         // read only; the file must exist (error 53)
  kOutput,           // write only; created, or emptied when it exists
  // As kOutput, but the file is emptied only after an exclusive advisory
  // lock on it is taken; the lock is held until the file is closed and is
  // released by the system if the process dies. When another process holds
  // it, the open fails with error 55 and the file is left as it was. Only a
  // regular file is locked (a lock on a device would be shared with every
  // other user of it), and only once its name still leads to it after the
  // lock is taken (else the open is tried again).
  kLockedOutput,
};


// What a file system's host would say to changing a file, found without
// changing anything (FileSystem::MayWrite). Each error is 0 where the change
// would be allowed, else the errno the change would fail with.
struct WriteAnswer {
  int intoFile = 0;      // writing into the file the name leads to (an open for writing)
  int newEntry = 0;      // creating a file where the name leads: an open that creates it, or the
                         // scratch file of a replacement, beside it
  int ownEntry = 0;      // removing or renaming the name's own entry (a link itself, not its target)
  bool inPlace = false;  // Replace would write the existing file in place, not through a scratch file
};

// The file system, addressed by DOS names: "\" (or "/") separates folders,
// a component is matched case-insensitively where it does not exist as
// written, and a drive letter is resolved through the folder mapped to it.
// Every open is shared: nothing is locked except by kLockedOutput.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Opens `name` as `mode` says. Not atomic where it creates or empties
  // the file: a crash may leave the new entry, or the emptied file.
  virtual FileStatus Open(std::string_view name, OpenMode mode, std::unique_ptr<File>* file) = 0;
  // Removes the entry `name`. Atomic: the entry is there or gone.
  virtual FileStatus Remove(std::string_view name) = 0;
  // Replaces `to` with `from` in one step (both in the same folder).
  // Atomic: `to` names the old file or the new one, never neither.
  virtual FileStatus Rename(std::string_view from, std::string_view to) = 0;

  // Starts a whole new content for the file `name` (existing or not).
  // `temporaryName` names the scratch file beside it (same folder) that an
  // implementation may write first and rename into place on Commit. This
  // default does exactly that through Open, Rename and Remove; a file
  // system may keep the old file's mode, owner and links, or write in place
  // where a scratch file cannot be made. Which one it did, the replacement
  // says (WritesInPlace): only the scratch file's Commit is atomic.
  virtual FileStatus Replace(std::string_view name, std::string_view temporaryName,
                             std::unique_ptr<Replacement>* file);

  // The host path a DOS name stands for, resolved as Open would (a last
  // component that matches nothing is kept as written). This default, for
  // file systems without a host, gives the name itself.
  virtual FileStatus Resolve(std::string_view name, std::string* hostPath);

  // What changing `name` would meet, asked through the same lookup as the
  // change itself and without making it, so that a file system standing
  // in for this one (the dry run's) refuses what this one would refuse and
  // writes in place where this one would. This default, for file systems
  // without a host, allows everything and writes nothing in place.
  virtual WriteAnswer MayWrite(std::string_view name);
};

}  // namespace kudo
