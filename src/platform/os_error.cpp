/*
 * Maps errno values to the program's own error numbers in one stateless switch. Several causes
 * share a number, so the exact errno is lost to the caller.
 */
#include "platform/os_error.h"

#include <cerrno>

#include "platform/error_numbers.h"

namespace kudo {

int ErrorNumberFromOs(int osError, OsErrorPlace place) {
  switch (osError) {
    case 0:
      return kNoError;
    case ENOENT:
      // Only ENOENT depends on `place`: the caller knows whether a folder or a file was missing.
      return place == OsErrorPlace::kFolder ? kPathNotFound : kFileNotFound;
    case ENOTDIR:
      return kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ELOOP:  // a symbolic link where none may be followed
      return kPathFileAccessError;
    case ENOSPC:
    case EDQUOT:
      return kDiskFull;
    case EIO:
      return kDeviceIoError;
    case EMFILE:
    case ENFILE:
      return kTooManyFiles;
    case ENAMETOOLONG:
    case EINVAL:
      return kBadFileName;
    default:
      return kDeviceIoError;
  }
}

}  // namespace kudo
