/*
 * Translates between errno values and the program's error numbers through two switch tables. They
 * are not inverses, since several codes share one number: EROFS becomes kPathFileAccessError,
 * which comes back as EACCES.
 */
#include "platform/files/os_error.h"

#include <cerrno>
#include <cstring>

#include "platform/error_numbers.h"

namespace kudo {

int ErrorNumberFromOs(int osError, OsErrorPlace place) {
  switch (osError) {
    case 0:
      return kNoError;
    case ENOENT:
      // ENOENT is the one code whose number depends on `place`; ENOTDIR always concerns a folder
      // on the path.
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

int ErrnoForErrorNumber(int errorNumber) {
  switch (errorNumber) {
    case kNoError:
      return 0;
    case kFileNotFound:
    case kPathNotFound:
      return ENOENT;
    case kPathFileAccessError:
    case kPermissionDenied:
      return EACCES;
    case kDiskFull:
      return ENOSPC;
    case kTooManyFiles:
      return EMFILE;
    case kBadFileName:
    case kBadRecordNumber:
      return EINVAL;
    // EBADF, EWOULDBLOCK and EEXIST, given from here on, have no case in ErrorNumberFromOs, so
    // mapping them back yields kDeviceIoError.
    case kBadFileNameOrNumber:
      return EBADF;
    case kFileAlreadyOpen:
      return EWOULDBLOCK;
    case kFileAlreadyExists:
      return EEXIST;
    default:
      return EIO;
  }
}

std::string OsErrorText(int osError) { return std::strerror(osError); }

}  // namespace kudo
