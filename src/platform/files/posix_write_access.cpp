/*
 * Fills a WriteAccess with callbacks that ask the host: two return 0 or an errno value, the third
 * a plain yes or no.
 */
#include "platform/files/posix_write_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kudo {

namespace {

int Access(const std::string& path, int mode) {
  return faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0 ? 0 : errno;
}

}  // namespace

WriteAccess PosixWriteAccess() {
  WriteAccess access;
  access.file = [](const std::string& path) { return Access(path, W_OK); };
  access.folder = [](const std::string& path) { return Access(path, W_OK | X_OK); };
  access.inPlace = [](const std::string& path) {
    struct stat st;
    // lstat looks at a link itself, so a symbolic link gives true; a name that cannot be examined
    // gives false.
    return lstat(path.c_str(), &st) == 0 && (st.st_nlink > 1 || !S_ISREG(st.st_mode));
  };
  return access;
}

}  // namespace kudo
