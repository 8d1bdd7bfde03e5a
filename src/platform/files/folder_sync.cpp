/*
 * Syncs descriptors through a caller-supplied fsync function, and folders through a descriptor
 * opened just for that.
 */
#include "platform/files/folder_sync.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace kudo {

int FsyncRetryingInterrupts(int fd, FsyncCall call) {
  while (call(fd) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

int SyncFolder(int folderFd, FsyncCall call) {
  int fd;
  do {
    // Opening "." gives a descriptor that fsync accepts, which an O_PATH one is not.
    fd = openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return 0;
  const int error = FsyncRetryingInterrupts(fd, call);
  close(fd);
  return error == EIO || error == ENOSPC || error == EDQUOT ? error : 0;
}

int SyncFolder(int folderFd) { return SyncFolder(folderFd, ::fsync); }

}  // namespace kudo
