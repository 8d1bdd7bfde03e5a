/*
 * Turns a host path into a comparable absolute form, tests whether one path lies in another, and
 * creates folders and whole files. HostPathWithin compares text alone, so both its arguments must
 * have gone through CanonicalHostPath first. WriteHostFileWhole makes the parent folders itself,
 * and errors come back as errno values, with 0 for success.
 */
#include "platform/save_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/fd_writer.h"
#include "platform/host_path.h"

namespace kudo {

namespace {

std::string Join(const std::vector<std::string>& parts) {
  std::string path;
  for (const std::string& part : parts) path += "/" + part;
  return path.empty() ? "/" : path;
}

std::string ProcessDirectory() {
  std::vector<char> buf(4096);
  while (getcwd(buf.data(), buf.size()) == nullptr) {
    if (errno != ERANGE) return "/";
    buf.resize(buf.size() * 2);
  }
  return buf.data();
}

}  // namespace

std::string CanonicalHostPath(std::string_view path) {
  std::string absolute = !path.empty() && path[0] == '/' ? std::string(path)
                                                         : ProcessDirectory() + "/" + std::string(path);
  std::vector<std::string> parts;
  for (std::string& part : SplitHostPath(absolute)) {
    if (part == ".") continue;
    if (part == "..") {
      // ".." at the root drops nothing, so "/../x" becomes "/x".
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(std::move(part));
  }
  // The longest leading part that exists, with its links resolved, and the
  // rest as written.
  for (std::size_t keep = parts.size() + 1; keep-- > 0;) {
    const std::vector<std::string> head(parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(keep));
    char* real = realpath(Join(head).c_str(), nullptr);
    if (real == nullptr) continue;
    std::vector<std::string> all = SplitHostPath(real);
    std::free(real);
    all.insert(all.end(), parts.begin() + static_cast<std::ptrdiff_t>(keep), parts.end());
    return Join(all);
  }
  return Join(parts);
}

bool HostPathWithin(const std::string& folder, const std::string& path) {
  if (folder == "/") return true;
  // The slash after the prefix keeps /srv/outer from counting as inside /srv/out. "/" is handled
  // above because it already ends in that slash.
  return path == folder ||
         (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/');
}

int MakeHostFolders(const std::string& folder) {
  struct stat st;
  if (stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
  // Climbs until a folder exists, then creates the missing ones from the top down.
  if (folder != "/" && folder != ParentOf(folder)) {
    if (const int error = MakeHostFolders(ParentOf(folder)); error != 0) return error;
  }
  // EEXIST is no failure: another process may have made the folder since the stat.
  if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) return errno;
  return 0;
}

int WriteHostFileWhole(const std::string& path, std::string_view bytes) {
  if (const int error = MakeHostFolders(ParentOf(path)); error != 0) return error;
  int fd;
  do {
    fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  const bool written = WriteAll(fd, bytes);
  // A failed write must not return 0, so EIO stands in when errno is unset. An error from close
  // counts just when the write succeeded, so the first cause is kept.
  const int error = written ? 0 : (errno != 0 ? errno : EIO);
  if (close(fd) != 0 && written) return errno;
  return error;
}

}  // namespace kudo
