#include "platform/files/save_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/fd_writer.h"
#include "platform/files/host_path.h"
#include "platform/process/privileges.h"

namespace kudo {

namespace {

// The account this process runs as, for judging who else may write a folder.
Account RunningAccount() {
  return AccountOf(geteuid()).value_or(Account{geteuid(), getegid(), NameOfUid(geteuid()), {getegid()}});
}

// Why the folder held as `fd` (described by `st`) is not one that only the
// running account may change: "" when it is; else what is wrong with it.
// Another account that may write a folder below which files are saved
// could put a second name (hard link) of any file there, or a link, or a
// folder of its own, and have it overwritten.
std::string NotTheRunnersAlone(const struct stat& st, int fd) {
  if (st.st_uid != geteuid()) {
    return "belongs to " + NameOfUid(st.st_uid) + ", not to " + NameOfUid(geteuid()) + ", who runs this";
  }
  return WhoElseMayChange(st, fd, RunningAccount());
}

}  // namespace

bool HostPathWithin(const std::string& folder, const std::string& path) {
  // The root already ends in a slash, so the test below would look for a second one.
  if (folder == "/") return true;
  // The character after the prefix must be a slash: /a/b holds /a/b/c but not /a/bc. The size test
  // comes first and keeps that index in range.
  return path == folder ||
         (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/');
}

int OpenSaveFolder(const std::string& path, HeldFolder* folder, std::string* why) {
  std::vector<std::string> parts = SplitHostPath(path);
  if (parts.empty()) {
    *why = path + " is not a folder of its own";
    return EINVAL;
  }
  const std::string last = parts.back();
  parts.pop_back();
  FolderWalker walker(geteuid());
  WalkFailure failure;
  const bool absolute = !path.empty() && path[0] == '/';
  HeldFolder at;
  if (const int error = walker.OpenFolder(absolute ? "/" : ".", &at, &failure); error != 0) {
    *why = failure.path + ": " + std::strerror(error);
    return error;
  }
  auto fail = [&](int error, const std::string& what) {
    *why = what.empty() ? std::string(std::strerror(error)) : what + ": " + std::strerror(error);
    return error;
  };
  for (const std::string& part : parts) {
    HeldFolder next;
    int error = walker.EnterFolder(at, part, &next, &failure);
    if (error == ENOENT) {
      if (mkdirat(at.get(), part.c_str(), 0755) != 0 && errno != EEXIST) {
        return fail(errno, "cannot create " + ChildPath(at.path, part));
      }
      // Made 0755 whatever the umask; an O_PATH descriptor cannot fchmod.
      const int made = OpenAt(at.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (made >= 0) {
        fchmod(made, 0755);
        close(made);
      }
      error = walker.EnterFolder(at, part, &next, &failure);
    }
    if (error != 0) {
      return fail(error, failure.reason.empty() ? failure.path : failure.reason);
    }
    at = std::move(next);
  }
  const std::string dirPath = ChildPath(at.path, last);
  bool made = false;
  if (mkdirat(at.get(), last.c_str(), 0700) == 0) {
    made = true;
  } else if (errno != EEXIST) {
    return fail(errno, "cannot create " + dirPath);
  }
  const int fd = OpenAt(at.get(), last.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    struct stat st;
    if (fstatat(at.get(), last.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
      return fail(ELOOP, dirPath + " is a symbolic link, not a folder of its own");
    }
    return fail(error, dirPath);
  }
  HeldFolder held = HoldFolder(fd, dirPath);
  struct stat st;
  if (fstat(fd, &st) != 0) return fail(errno, dirPath);
  // The folder made here is 0700 whatever the umask (and only if it is
  // the one opened, the running account's).
  if (made && st.st_uid == geteuid()) {
    if (fchmod(fd, 0700) != 0 || fstat(fd, &st) != 0) return fail(errno, dirPath);
  }
  if (const std::string wrong = NotTheRunnersAlone(st, fd); !wrong.empty()) {
    *why = dirPath + " " + wrong + "; DIR must be a folder that no other account may write";
    return EPERM;
  }
  *folder = std::move(held);
  return 0;
}

int SaveFileBelow(const HeldFolder& folder, const std::string& relative, std::string_view bytes,
                  std::string* why) {
  std::vector<std::string> parts = SplitHostPath(relative);
  std::string path = folder.path;
  auto fail = [&](int error, std::string what = {}) {
    *why = (what.empty() ? path : what) + ": " + std::strerror(error);
    return error;
  };
  if (parts.empty()) return fail(EINVAL);
  const std::string last = parts.back();
  parts.pop_back();
  UniqueFd at(OpenAt(folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!at) return fail(errno);
  for (const std::string& part : parts) {
    if (part == "." || part == "..") return fail(EINVAL, ChildPath(path, part));
    path = ChildPath(path, part);
    const bool made = mkdirat(at.get(), part.c_str(), 0755) == 0;
    if (!made && errno != EEXIST) return fail(errno, "cannot create " + path);
    UniqueFd next(OpenAt(at.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next) {
      const int error = errno;
      struct stat st;
      if (fstatat(at.get(), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
        return fail(ELOOP, path + " is a symbolic link");
      }
      return fail(error);
    }
    if (made && fchmod(next.get(), 0755) != 0) return fail(errno);
    // A folder found there is used only when it is the running account's
    // alone, as one an earlier dry run made.
    struct stat st;
    if (fstat(next.get(), &st) != 0) return fail(errno);
    if (const std::string wrong = NotTheRunnersAlone(st, next.get()); !wrong.empty()) {
      *why = path + " " + wrong + "; files are saved only in folders no other account may write";
      return EPERM;
    }
    at = std::move(next);
  }
  path = ChildPath(path, last);
  if (last == "." || last == "..") return fail(EINVAL);
  // Always a new file, never through a link: an entry already there (an
  // earlier dry run's file, or a second name of another file) is removed
  // as an entry, which never touches another name's file, and the file is
  // made once more.
  constexpr int kCreate = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
  UniqueFd fd(OpenAt(at.get(), last.c_str(), kCreate, 0600));
  if (!fd && errno == EEXIST) {
    if (unlinkat(at.get(), last.c_str(), 0) != 0 && errno != ENOENT) {
      return fail(errno, "cannot remove the earlier " + path);
    }
    fd = UniqueFd(OpenAt(at.get(), last.c_str(), kCreate, 0600));
  }
  if (!fd) return fail(errno);
  if (fchmod(fd.get(), 0644) != 0) return fail(errno);
  if (!WriteAll(fd.get(), bytes)) return fail(errno != 0 ? errno : EIO);
  const int closing = fd.Release();
  if (close(closing) != 0) return fail(errno);
  return 0;
}

}  // namespace kudo
