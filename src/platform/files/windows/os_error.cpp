/*
 * Translates between Windows error codes and the program's own error numbers, in both directions,
 * and gives the text of a Windows code. The first translation folds many codes into one number, so
 * going there and back can change a code: ERROR_SHARING_VIOLATION becomes kPathFileAccessError,
 * which comes back as ERROR_ACCESS_DENIED. Whoever reports a failure in detail must therefore keep
 * the Windows code beside the number.
 */
#include "platform/files/os_error.h"

#include <windows.h>

#include "platform/error_numbers.h"
#include "platform/windows/windows_text.h"

namespace kudo {

int ErrorNumberFromOs(int osError, OsErrorPlace place) {
  switch (static_cast<DWORD>(osError)) {
    case ERROR_SUCCESS:
      return kNoError;
    case ERROR_FILE_NOT_FOUND:
      // Windows gives the same code whichever kind of name was looked up, so the caller's `place`
      // decides: a folder that is not there counts as a missing path.
      return place == OsErrorPlace::kFolder ? kPathNotFound : kFileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DIRECTORY:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return kPathNotFound;
    case ERROR_INVALID_DRIVE:
    case ERROR_DEV_NOT_EXIST:
      return kDeviceUnavailable;
    case ERROR_NOT_READY:
      return kDiskNotReady;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_SHARING_VIOLATION:
    case ERROR_CANT_RESOLVE_FILENAME:  // a loop of links
      return kPathFileAccessError;
    case ERROR_LOCK_VIOLATION:
      return kFileAlreadyOpen;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return kDiskFull;
    case ERROR_TOO_MANY_OPEN_FILES:
      return kTooManyFiles;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return kFileAlreadyExists;
    case ERROR_INVALID_NAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_PARAMETER:
      return kBadFileName;
    case ERROR_CRC:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_SEEK:
      return kDiskMediaError;
    default:
      return kDeviceIoError;
  }
}

// The result is a Windows code, not a C errno value, so that OsErrorText can word it.
int ErrnoForErrorNumber(int errorNumber) {
  switch (errorNumber) {
    case kNoError:
      return ERROR_SUCCESS;
    case kFileNotFound:
      return ERROR_FILE_NOT_FOUND;
    case kPathNotFound:
      return ERROR_PATH_NOT_FOUND;
    case kPathFileAccessError:
    case kPermissionDenied:
      return ERROR_ACCESS_DENIED;
    case kDiskFull:
      return ERROR_DISK_FULL;
    case kTooManyFiles:
      return ERROR_TOO_MANY_OPEN_FILES;
    case kBadFileName:
    case kBadRecordNumber:
      return ERROR_INVALID_NAME;
    case kBadFileNameOrNumber:
      return ERROR_INVALID_HANDLE;
    case kFileAlreadyOpen:
      return ERROR_LOCK_VIOLATION;
    case kFileAlreadyExists:
      return ERROR_FILE_EXISTS;
    // Numbers without a case of their own end here: ERROR_NOT_READY, turned into kDiskNotReady,
    // comes back as ERROR_IO_DEVICE.
    default:
      return ERROR_IO_DEVICE;
  }
}

std::string OsErrorText(int osError) { return WindowsErrorText(static_cast<DWORD>(osError)); }

}  // namespace kudo
