/*
 * Walks host paths one component at a time from an open folder descriptor, so each step starts at
 * the folder reached by the step before and not at a path text looked up again. Follow settles
 * what one entry stands for, as a holding folder and a name, and Enter opens that result as a
 * folder. For a link, Follow walks the link's text through Enter and EnterParent and then calls
 * itself on the last component, with one link counter shared by the whole recursion. Output
 * folders and names are assigned only on success. Path strings kept beside the descriptors serve
 * reports.
 */
#include "platform/files/folder_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "platform/files/host_path.h"
#include "platform/process/privileges.h"

namespace kudo {

namespace {

#ifdef O_PATH
// O_PATH needs no read permission on the folder itself, so a folder that may be searched but not
// listed can still be walked through.
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
#else
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
#endif

// As many links as the kernel itself follows in one path.
constexpr int kMaxLinks = 40;

int Fail(WalkFailure* failure, int error, std::string path, std::string reason = {}) {
  failure->osError = error;
  failure->path = std::move(path);
  failure->reason = std::move(reason);
  return error;
}

// The text of the symbolic link held open (O_PATH | O_NOFOLLOW) as `link`.
int ReadHeldLink(int link, std::string* text) {
  // readlinkat cuts a long text without an error, so a result that fills the buffer counts as
  // possibly cut and is read again at twice the size: a 256-byte text fills the first buffer and
  // is accepted at 512. The empty name makes the call read the link that the descriptor itself
  // stands for.
  std::string buf(256, '\0');
  for (;;) {
    const ssize_t n = readlinkat(link, "", buf.data(), buf.size());
    if (n < 0) return errno;
    if (static_cast<std::size_t>(n) < buf.size()) {
      buf.resize(static_cast<std::size_t>(n));
      *text = std::move(buf);
      return 0;
    }
    buf.resize(buf.size() * 2);
  }
}

}  // namespace

int OpenAt(int folder, const char* name, int flags, mode_t mode) {
  int fd;
  do {
    fd = openat(folder, name, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

bool MayFollowLink(uid_t user, uid_t linkOwner, std::optional<uid_t> targetOwner) {
  // For user 1000 and a link owned by 1001, a target owned by 1001 passes, while one owned by
  // 1000, or a missing one, is refused.
  return linkOwner == user || linkOwner == 0 || (targetOwner && *targetOwner == linkOwner);
}

std::string ProcessDirectory() {
  std::vector<char> buf(4096);
  while (getcwd(buf.data(), buf.size()) == nullptr) {
    // ERANGE only means that the buffer is too small, so it is doubled; any other error ends the
    // search with errno left for the caller.
    if (errno != ERANGE) return {};
    buf.resize(buf.size() * 2);
  }
  return buf.data();
}

int OpenHomeFolder(HeldFolder* home, WalkFailure* failure) {
  // Not O_NOFOLLOW: "." is the folder the process is in, never a link.
  const int fd = OpenAt(AT_FDCWD, ".", (kFolderFlags & ~O_NOFOLLOW));
  if (fd < 0) return Fail(failure, errno, ".", "the current directory cannot be opened");
  // The descriptor gets its owner before the path is looked up, so the early return below does not
  // leak it.
  HeldFolder held = HoldFolder(fd, ".");
  held.path = ProcessDirectory();
  if (held.path.empty()) return Fail(failure, errno, ".", "the current directory cannot be found (was it removed?)");
  *home = std::move(held);
  return 0;
}

int FolderWalker::OpenFolder(const std::string& path, HeldFolder* folder, WalkFailure* failure) {
  const bool absolute = !path.empty() && path[0] == '/';
  const char* start = absolute ? "/" : ".";
  const int fd = OpenAt(AT_FDCWD, start, kFolderFlags & ~O_NOFOLLOW);
  if (fd < 0) return Fail(failure, errno, start);
  HeldFolder at = HoldFolder(fd, absolute ? "/" : ".");
  // An observer judges the starting folder too, before any component is looked up in it.
  if (const int rc = Held(at, failure); rc != 0) return rc;
  for (const std::string& part : SplitHostPath(path)) {
    HeldFolder next;
    if (const int rc = EnterFolder(at, part, &next, failure); rc != 0) return rc;
    at = std::move(next);
  }
  *folder = std::move(at);
  return 0;
}

int FolderWalker::FollowEntry(const HeldFolder& folder, const std::string& name,
                              HeldFolder* holder, std::string* entry, WalkFailure* failure) {
  // The link count starts anew with each outside call, so OpenFolder allows the full number of
  // links for each component of its path.
  int links = 0;
  return Follow(folder, name, holder, entry, failure, &links);
}

int FolderWalker::EnterFolder(const HeldFolder& folder, const std::string& name,
                              HeldFolder* into, WalkFailure* failure) {
  int links = 0;
  return Enter(folder, name, into, failure, &links);
}

int FolderWalker::EnterParent(const HeldFolder& folder, HeldFolder* parent, WalkFailure* failure) {
  // ".." is asked of the held folder itself, so it gives the real parent even after a rename; at
  // "/" it gives "/" again.
  const int fd = OpenAt(folder.get(), "..", kFolderFlags);
  if (fd < 0) return Fail(failure, errno, ChildPath(folder.path, ".."));
  HeldFolder held = HoldFolder(fd, ParentOf(folder.path));
  if (const int rc = Held(held, failure); rc != 0) return rc;
  *parent = std::move(held);
  return 0;
}

int FolderWalker::Held(const HeldFolder& folder, WalkFailure* failure) {
  if (observer_ == nullptr) return 0;
  if (const int rc = observer_->FolderHeld(folder); rc != 0) return Fail(failure, rc, folder.path);
  return 0;
}

int FolderWalker::Follow(const HeldFolder& folder, const std::string& name, HeldFolder* holder,
                         std::string* entry, WalkFailure* failure, int* links) {
  const std::string linkPath = ChildPath(folder.path, name);
  // One look at the entry: its owner and its text come from the same inode,
  // however the folder's entries are swapped meanwhile.
  const int held = OpenAt(folder.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (held < 0) {
    // A missing entry is a success here, because the caller may be about to create it; Enter gets
    // its ENOENT from the open that follows.
    if (errno != ENOENT) return Fail(failure, errno, linkPath);
    if (observer_ != nullptr) {
      if (const int rc = observer_->EntrySeen(folder, name, nullptr); rc != 0) return Fail(failure, rc, linkPath);
    }
    *holder = folder;  // a new entry
    *entry = name;
    return 0;
  }
  const UniqueFd linkFd(held);
  struct stat link;
  if (fstat(linkFd.get(), &link) != 0) return Fail(failure, errno, linkPath);
  if (observer_ != nullptr) {
    if (const int rc = observer_->EntrySeen(folder, name, &link); rc != 0) return Fail(failure, rc, linkPath);
  }
  if (!S_ISLNK(link.st_mode)) {
    *holder = folder;
    *entry = name;
    return 0;
  }
  // The 40th link still passes and the 41st fails. Since the nested calls share the counter, links
  // that lead to each other end here instead of recursing forever.
  if (++*links > kMaxLinks) return Fail(failure, ELOOP, linkPath);
  std::string text;
  if (const int rc = ReadHeldLink(linkFd.get(), &text); rc != 0) {
    return Fail(failure, rc, linkPath);
  }

  // Walk the link's text from the root or from the link's folder.
  HeldFolder at = folder;
  if (!text.empty() && text[0] == '/') {
    if (const int rc = OpenFolder("/", &at, failure); rc != 0) return rc;
  }
  std::vector<std::string> parts = SplitHostPath(text);
  // The text "../data/in.txt" leaves ".." and "data" to walk and "in.txt" as the last name. For
  // "data/" both the slash and the name matter: "data" stays among the folders to enter, and "."
  // then stands for that folder.
  std::string last = ".";
  // A last ".." is a folder to go up to, like the ones before it.
  if (!parts.empty() && text.back() != '/' && parts.back() != "..") {
    last = std::move(parts.back());
    parts.pop_back();
  }
  for (const std::string& part : parts) {
    HeldFolder next;
    if (part == ".") continue;
    if (part == "..") {
      if (const int rc = EnterParent(at, &next, failure); rc != 0) return rc;
    } else if (const int rc = Enter(at, part, &next, failure, links); rc != 0) {
      return rc;
    }
    at = std::move(next);
  }
  HeldFolder targetFolder;
  std::string target;
  // The last component may be a link as well, so the result is the end of the whole chain. Inner
  // links are therefore judged before this one, and this link's owner is compared with the owner
  // of the final entry, not of the next link.
  if (const int rc = Follow(at, last, &targetFolder, &target, failure, links); rc != 0) return rc;

  std::optional<uid_t> targetOwner;
  struct stat st;
  // A failed look, whatever its cause, leaves the owner unknown, and then only a link of the
  // user's own or root's is followed.
  if (fstatat(targetFolder.get(), target.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    targetOwner = st.st_uid;
  }
  if (!MayFollowLink(user_, link.st_uid, targetOwner)) {
    std::string reason = "refused to follow the symbolic link " + linkPath + ": it belongs to " +
                         NameOfUid(link.st_uid);
    // Root may see what ordinary accounts may not: its refusal says nothing
    // of what lies behind the link.
    if (user_ != 0) {
      reason += ", and its target " + ChildPath(targetFolder.path, target);
      reason += targetOwner ? " belongs to " + NameOfUid(*targetOwner) : " does not exist";
    }
    reason += " (a link is followed only when it belongs to the running user or root, or its "
              "owner also owns its target)";
    return Fail(failure, EACCES, linkPath, std::move(reason));
  }
  *holder = std::move(targetFolder);
  *entry = std::move(target);
  return 0;
}

int FolderWalker::Enter(const HeldFolder& folder, const std::string& name, HeldFolder* into,
                        WalkFailure* failure, int* links) {
  HeldFolder holder;
  std::string entry;
  if (const int rc = Follow(folder, name, &holder, &entry, failure, links); rc != 0) return rc;
  // O_NOFOLLOW: a link put there since it was looked at is not a folder.
  const int fd = OpenAt(holder.get(), entry.c_str(), kFolderFlags);
  if (fd < 0) return Fail(failure, errno, ChildPath(holder.path, entry));
  HeldFolder held = HoldFolder(fd, ChildPath(holder.path, entry));
  if (const int rc = Held(held, failure); rc != 0) return rc;
  *into = std::move(held);
  return 0;
}

int ListHeldFolder(const HeldFolder& folder, std::vector<std::string>* names) {
  // A descriptor opened with O_PATH cannot be read, so the folder is opened again for reading
  // through "." of the held one, without using its path.
  const int fd = OpenAt(folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  DIR* dir = fdopendir(fd);
  if (dir == nullptr) {
    const int error = errno;
    // fdopendir takes over the descriptor only on success, so it is closed by hand here; the error
    // is saved first because close may change errno.
    close(fd);
    return error;
  }
  int error = 0;
  for (;;) {
    // readdir returns null both at the end and on an error, and only errno tells them apart. Names
    // read before an error stay in the list.
    errno = 0;
    const dirent* item = readdir(dir);
    if (item == nullptr) {
      error = errno;
      break;
    }
    const std::string_view itemName = item->d_name;
    if (itemName != "." && itemName != "..") names->emplace_back(itemName);
  }
  closedir(dir);
  return error;
}

HeldFolder HoldFolder(int fd, std::string path) {
  return HeldFolder{std::make_shared<const UniqueFd>(fd), std::move(path)};
}

}  // namespace kudo
