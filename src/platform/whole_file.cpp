/*
 * Reads a file or standard input to its end, appending each block of up to 64 KiB to the caller's
 * string.
 */
#include "platform/whole_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace kudo {

bool ReadWholeFile(const std::string& name, std::string* bytes) {
  const int fd = name == "-" ? STDIN_FILENO : open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0) {
      bytes->append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0) {
      // A read that a signal broke off (EINTR) is simply tried again.
      break;
    } else if (errno != EINTR) {
      // close may overwrite errno, so the read's error is kept across it.
      const int error = errno;
      if (fd != STDIN_FILENO) close(fd);
      errno = error;
      return false;
    }
  }
  if (fd != STDIN_FILENO) close(fd);
  return true;
}

}  // namespace kudo
