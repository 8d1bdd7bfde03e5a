/*
 * Runs a table of errno values through ErrorNumberFromOs and compares each result with the
 * program's own error number. A case also says whether the failure concerned a file or a folder,
 * because that can change the answer.
 */
#include "platform/files/os_error.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "platform/error_numbers.h"

namespace kudo {
namespace {

TEST(OsError, MapsEveryErrnoOfTheTable) {
  struct Case {
    int osError;
    // ENOENT shows why the place is needed: it gives kFileNotFound for a file but kPathNotFound
    // for a folder, while ENOTDIR gives kPathNotFound for both.
    OsErrorPlace place;
    int expected;
  };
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
    // EXPECT lets the remaining rows run after a mismatch, so the message has to identify the row.
    EXPECT_EQ(ErrorNumberFromOs(c.osError, c.place), c.expected)
        << "errno " << c.osError << (c.place == OsErrorPlace::kFolder ? " on a folder" : "");
  }
}

}  // namespace
}  // namespace kudo
