#include "platform/process/process_start.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace kudo {

namespace {

// Closes every descriptor above 2 one by one, for kernels without
// close_range (before Linux 5.9) or where a filter refuses it: the numbers
// listed in /proc/self/fd, else every number below the descriptor limit.
void CloseOneByOne() {
  if (DIR* folder = opendir("/proc/self/fd")) {
    const int own = dirfd(folder);
    std::vector<int> open;
    while (const dirent* entry = readdir(folder)) {
      char* end = nullptr;
      const long fd = std::strtol(entry->d_name, &end, 10);
      if (end != entry->d_name && *end == '\0' && fd > 2 && fd != own) open.push_back(static_cast<int>(fd));
    }
    closedir(folder);
    for (int fd : open) close(fd);
    return;
  }
  rlimit limit{};
  const rlim_t top = getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                         ? limit.rlim_cur : 65536;
  for (rlim_t fd = 3; fd < top; ++fd) close(static_cast<int>(fd));
}

}  // namespace

bool PrepareProcess(std::string* message) {
  if (close_range(3, ~0U, 0) != 0) CloseOneByOne();
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      // Every lower number is open, so this takes `fd`.
      const int null = open("/dev/null", O_RDWR);
      if (null != fd) {
        *message = "cannot open /dev/null for a closed standard descriptor: " +
                   std::string(std::strerror(errno));
        if (null >= 0) close(null);
        return false;
      }
    }
  }
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
    *message = "cannot set no_new_privs: " + std::string(std::strerror(errno));
    return false;
  }
  return true;
}

}  // namespace kudo
