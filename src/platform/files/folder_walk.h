#pragma once

#include <sys/stat.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/process/account_ids.h"
#include "platform/unique_fd.h"

namespace kudo {

// A host folder held open, so that what is looked up in it is what is later
// opened in it, whatever happens to the path meanwhile. Copies share the
// descriptor.
struct HeldFolder {
  std::shared_ptr<const UniqueFd> fd;
  std::string path;  // its host path, for reports
  int get() const { return fd->get(); }
};

// A held folder that owns the open descriptor `fd`.
HeldFolder HoldFolder(int fd, std::string path);

// Why a step of a walk failed.
struct WalkFailure {
  int osError = 0;     // the errno value
  std::string path;    // the host path the step was working on
  std::string reason;  // a further fact, such as which link was refused and why
};

// openat, tried again when a signal interrupts it: the descriptor, or -1
// with errno set.
int OpenAt(int folder, const char* name, int flags, mode_t mode = 0);

// The process's current folder as getcwd gives it (links resolved); empty,
// with errno set, where it cannot be found.
std::string ProcessDirectory();

// Opens the process's current folder once, as the home of a run: every
// relative name is then looked up from this descriptor, never again through
// the text of its path, so renaming or swapping folders afterwards cannot
// change which folder the run works in, and the folder judged is the one
// used. Its path (from getcwd: the folder as it is, links resolved) is only
// shown in reports. Returns 0 or the errno value, filling *failure.
int OpenHomeFolder(HeldFolder* home, WalkFailure* failure);

// True when a process running as `user` may follow a symbolic link owned by
// `linkOwner` to a target owned by `targetOwner` (nullopt: the target does
// not exist): the link is the user's own or root's, or its owner also owns
// the target. Such a link gives nobody more than its owner already has.
bool MayFollowLink(uid_t user, uid_t linkOwner, std::optional<uid_t> targetOwner);

// What a walk passes through, for a caller that judges each step as the
// walk takes it (the check, for a run started as root, of who else may
// change a path), so that it judges the very folders and links the file
// system goes through. A hook returns 0 to go on, or an errno value that
// ends the walk there with it (the failure then names the path at hand).
class WalkObserver {
 public:
  virtual ~WalkObserver() = default;

  // A folder the walk holds open to go on from: the "/" or "." a walk
  // starts at, a folder entered, or one reached through "..".
  virtual int FolderHeld(const HeldFolder& folder) = 0;

  // The entry `name` of `folder`, looked at once before the walk takes it:
  // `st` is that look (fstat of the entry held O_PATH | O_NOFOLLOW, so a
  // link's own owner and mode), nullptr where there is no such entry.
  virtual int EntrySeen(const HeldFolder& folder, const std::string& name, const struct stat* st) = 0;
};

// Walks host paths one component at a time (openat with O_NOFOLLOW, folders
// held as O_PATH descriptors), so that every symbolic link on the way is
// seen, checked by MayFollowLink and followed by reading its text and
// walking that in turn. A link is looked at once: held open itself
// (O_PATH | O_NOFOLLOW), its owner and text are read from that descriptor.
// A link that may not be followed fails the step with EACCES and a reason
// naming it (for a walker running as root, the link alone: nothing of what
// lies behind it). An observer, where given, is told of every folder held
// and every entry looked at. Every function returns 0 or an errno value
// and fills *failure on error.
class FolderWalker {
 public:
  explicit FolderWalker(uid_t user, WalkObserver* observer = nullptr) : user_(user), observer_(observer) {}

  // The folder at a host path; a relative path starts at the process's
  // current directory.
  int OpenFolder(const std::string& path, HeldFolder* folder, WalkFailure* failure);

  // What the entry `name` of `folder` finally stands for: the entry itself
  // unless it is a symbolic link; for a link that may be followed, the entry
  // its text leads to, resolved the same way. The entry need not exist.
  int FollowEntry(const HeldFolder& folder, const std::string& name, HeldFolder* holder,
                  std::string* entry, WalkFailure* failure);

  // The folder that the entry `name` of `folder` stands for, any link
  // followed as FollowEntry does. ENOENT: no such entry; ENOTDIR: not a folder.
  int EnterFolder(const HeldFolder& folder, const std::string& name, HeldFolder* into,
                  WalkFailure* failure);

  // The folder holding `folder`, through its "..".
  int EnterParent(const HeldFolder& folder, HeldFolder* parent, WalkFailure* failure);

  // The user whose link rule the walk follows.
  uid_t user() const { return user_; }

 private:
  int Follow(const HeldFolder& folder, const std::string& name, HeldFolder* holder,
             std::string* entry, WalkFailure* failure, int* links);
  int Enter(const HeldFolder& folder, const std::string& name, HeldFolder* into,
            WalkFailure* failure, int* links);

  int Held(const HeldFolder& folder, WalkFailure* failure);

  uid_t user_;
  WalkObserver* observer_;
};

// The entry names of a held folder ("." and ".." left out). Returns 0 or the
// errno value when it cannot be listed.
int ListHeldFolder(const HeldFolder& folder, std::vector<std::string>* names);

}  // namespace kudo
