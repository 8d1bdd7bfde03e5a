/*
 * Checks how operating system error codes become the program's own error numbers. The codes are
 * Windows errors or errno values depending on the platform, so just one half of the tests is
 * compiled. Each table row gives a code, the place it arose and the number expected; the Windows
 * half also goes the other way, from number to code to message text.
 */
#include "platform/files/os_error.h"

#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>
#endif

#include <cerrno>

#include "platform/error_numbers.h"

namespace kudo {
namespace {

#if defined(_WIN32)
TEST(OsError, MapsTheWindowsErrorsOfTheTable) {
  struct Case {
    DWORD osError;
    // Part of the input, since one code can mean two things: ERROR_FILE_NOT_FOUND gives
    // kFileNotFound for a file but kPathNotFound for a folder.
    OsErrorPlace place;
    int expected;
  };
  const Case cases[] = {
      {ERROR_SUCCESS, OsErrorPlace::kFile, kNoError},
      {ERROR_FILE_NOT_FOUND, OsErrorPlace::kFile, kFileNotFound},
      {ERROR_FILE_NOT_FOUND, OsErrorPlace::kFolder, kPathNotFound},
      {ERROR_PATH_NOT_FOUND, OsErrorPlace::kFile, kPathNotFound},
      {ERROR_ACCESS_DENIED, OsErrorPlace::kFile, kPathFileAccessError},
      {ERROR_SHARING_VIOLATION, OsErrorPlace::kFile, kPathFileAccessError},
      {ERROR_WRITE_PROTECT, OsErrorPlace::kFile, kPathFileAccessError},
      {ERROR_LOCK_VIOLATION, OsErrorPlace::kFile, kFileAlreadyOpen},
      {ERROR_DISK_FULL, OsErrorPlace::kFile, kDiskFull},
      {ERROR_HANDLE_DISK_FULL, OsErrorPlace::kFile, kDiskFull},
      {ERROR_NOT_READY, OsErrorPlace::kFile, kDiskNotReady},
      {ERROR_TOO_MANY_OPEN_FILES, OsErrorPlace::kFile, kTooManyFiles},
      {ERROR_INVALID_NAME, OsErrorPlace::kFile, kBadFileName},
      {ERROR_GEN_FAILURE, OsErrorPlace::kFile, kDeviceIoError},
  };
  for (const Case& c : cases) {
    // DWORD is unsigned, hence the cast to the signed type that the mapping is also given errno
    // values in.
    EXPECT_EQ(ErrorNumberFromOs(static_cast<int>(c.osError), c.place), c.expected)
        << "Windows error " << c.osError << (c.place == OsErrorPlace::kFolder ? " on a folder" : "");
  }
}

// Each error number the file systems without an OS raise reads as the
// Windows error that maps back to it, in the system's own words.
TEST(OsError, GivesTheSystemsOwnText) {
  for (const int number : {kFileNotFound, kPathNotFound, kPathFileAccessError, kDiskFull, kFileAlreadyOpen}) {
    const int code = ErrnoForErrorNumber(number);
    // Several codes may share one number, so the round trip starts from the number: the code
    // chosen for it has to lead back to it.
    EXPECT_EQ(ErrorNumberFromOs(code), number);
    const std::string text = OsErrorText(code);
    EXPECT_FALSE(text.empty());
    // Windows ends its message texts with a line break, which must not be left on the text
    // returned here.
    EXPECT_NE(text.back(), '\n');
  }
}
#else
TEST(OsError, MapsEveryErrnoOfTheTable) {
  struct Case {
    int osError;
    OsErrorPlace place;
    int expected;
  };
  // ENOENT depends on the place, while ENOTDIR gives kPathNotFound for both, as it already says
  // that a component on the way is no folder.
  const Case cases[] = {
      {0, OsErrorPlace::kFile, kNoError},
      {ENOENT, OsErrorPlace::kFile, kFileNotFound},
      {ENOENT, OsErrorPlace::kFolder, kPathNotFound},
      {ENOTDIR, OsErrorPlace::kFile, kPathNotFound},
      {ENOTDIR, OsErrorPlace::kFolder, kPathNotFound},
      {EACCES, OsErrorPlace::kFile, kPathFileAccessError},
      {EPERM, OsErrorPlace::kFile, kPathFileAccessError},
      {EROFS, OsErrorPlace::kFile, kPathFileAccessError},
      {EISDIR, OsErrorPlace::kFile, kPathFileAccessError},
      {ELOOP, OsErrorPlace::kFile, kPathFileAccessError},
      {ENOSPC, OsErrorPlace::kFile, kDiskFull},
      {EDQUOT, OsErrorPlace::kFile, kDiskFull},
      {EIO, OsErrorPlace::kFile, kDeviceIoError},
      {EMFILE, OsErrorPlace::kFile, kTooManyFiles},
      {ENFILE, OsErrorPlace::kFile, kTooManyFiles},
      {ENAMETOOLONG, OsErrorPlace::kFile, kBadFileName},
      {EINVAL, OsErrorPlace::kFile, kBadFileName},
      {EBADF, OsErrorPlace::kFile, kDeviceIoError},
      {EXDEV, OsErrorPlace::kFile, kDeviceIoError},
  };
  for (const Case& c : cases) {
    // A mismatch doesn't stop the loop, so one run reports every wrong row, and the message tells
    // the two rows of a code apart.
    EXPECT_EQ(ErrorNumberFromOs(c.osError, c.place), c.expected)
        << "errno " << c.osError << (c.place == OsErrorPlace::kFolder ? " on a folder" : "");
  }
}
#endif

}  // namespace
}  // namespace kudo
