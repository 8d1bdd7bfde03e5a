/*
 * Turns the program's error numbers into errno values with a single switch; several numbers share
 * one errno, so the original number cannot be recovered from the result.
 */
#include "platform/errno_for_error.h"

#include <cerrno>

#include "platform/error_numbers.h"

namespace kudo {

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
    case kBadFileNameOrNumber:
      return EBADF;
    case kFileAlreadyOpen:
      // The errno a non-blocking flock gives when the lock is held elsewhere.
      return EWOULDBLOCK;
    case kFileAlreadyExists:
      return EEXIST;
    default:
      return EIO;
  }
}

}  // namespace kudo
