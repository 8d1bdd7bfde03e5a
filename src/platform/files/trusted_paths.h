#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files/dos_path.h"
#include "platform/files/file_system.h"
#include "platform/process/account_ids.h"
#include "platform/process/privileges.h"

namespace kudo {

// Why no one but an account and root being able to change a path does not
// hold: the host path of the entry at fault, what is wrong with it
// ("belongs to bbs", "may be written by anyone"), and its owner.
struct Untrusted {
  std::string path;
  std::string reason;
  uid_t owner = 0;
};

// Checks, before a run started as root opens anything, that no account but
// `account` and root can change where a DOS name leads: DOS names are
// resolved as the file system does (drive letters through `drives`, taken
// both as given and with their links resolved, names
// matched ignoring case, relative names from the home folder), every
// folder on the way is held open and looked at with fstat, symbolic links
// are followed by the file system's link rule, their text read from the
// link itself, and the folders that text leads through are checked too:
// the folders and links are walked by the file system's own FolderWalker,
// which shows each of them to the check as it passes.
//
// A folder on the way must belong to the account or root and be writable
// by no one else; a sticky folder that others may write passes when the
// entry taken in it exists as written (not only in another case) and
// belongs to the account or root, as no one else may then rename or remove
// it, nor add one that the name would match first. A name that cannot be resolved (a
// missing folder, a link the file system refuses, a folder the account
// may not search) passes: the run fails on it before writing there.
class TrustedPaths {
 public:
  // `home`: a descriptor of the board's home folder, the current
  // directory, whose host path is `homePath`.
  TrustedPaths(int home, std::string homePath, const DriveMap& drives, Account account);

  // The home folder itself.
  std::optional<Untrusted> CheckHome();

  // A file whose content names paths: the folders on the way and the file
  // itself (a missing one reads as empty and is never made). Where the checked file is a regular one, *file receives it
  // open for reading (the very file that was checked).
  std::optional<Untrusted> CheckNamingFile(std::string_view name, std::unique_ptr<File>* file);

  // A file the run writes (creates, replaces, empties, removes), or reads
  // from a folder it must trust (a message file): the folders on the way,
  // and the folder that finally holds it, where no one else may add or
  // remove an entry.
  std::optional<Untrusted> CheckWrittenFile(std::string_view name);

  // A folder the run writes or reads in, named as a folder ("DATA\").
  std::optional<Untrusted> CheckWrittenFolder(std::string_view name);

  // The way a run started as root came to its home: `named` is the path
  // its parent named the current directory by ($PWD, as a shell's cd sets
  // it; empty or relative: unknown, and nothing is found). When that path,
  // walked now by root's link rule, still leads to the held home `home`,
  // the home is the folder it names, and nothing is found. Otherwise the
  // first folder or link on it that an account other than root may change
  // is the fault: that account could have led the run to a folder of its
  // choosing (one of root's, or another account's board) and put its own
  // back since. A path that is root's alone all the way, only stale, is no
  // fault.
  static std::optional<Untrusted> CheckWayHome(int home, const std::string& named);

 private:
  class Judge;
  enum class Kind { kNamingFile, kWrittenFile, kWrittenFolder };

  std::optional<Untrusted> Walk(std::string_view name, Kind kind, std::unique_ptr<File>* file);
  std::optional<Untrusted> WalkPlan(const DosPathPlan& plan, Kind kind, std::unique_ptr<File>* file);

  int home_;
  std::string homePath_;
  // The drives as given, and with their links resolved: a name is checked
  // as each of them plans it, whichever the file system takes.
  DosPathBase bases_[2];
  Account account_;
};

}  // namespace kudo
