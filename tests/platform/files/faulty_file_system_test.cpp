#include "support/faulty_file_system.h"

#include <gtest/gtest.h>

#include "platform/error_numbers.h"
#include "platform/files/host_file_system.h"
#include "support/test_env.h"

namespace kudo {
namespace {

using test::FaultyFileSystem;
using test::FileOp;

// Opens, writes, reads back and closes one file, as a run would.
int WriteAndReadBack(FileSystem& files) {
  std::unique_ptr<File> file;
  if (int rc = files.Open("KUDO.DAT", OpenMode::kBinaryReadWrite, &file)) return rc;
  if (int rc = file->WriteAt(0, "abc", 3)) return rc;
  char buf[3];
  std::size_t got = 0;
  if (int rc = file->ReadAt(0, buf, 3, &got)) return rc;
  return file->Close();
}

TEST(FaultyFileSystem, CountsOperationsAndFailsTheChosenOneOnce) {
  test::TempDir dir;
  auto real = MakeHostFileSystem(dir.path(), DriveMap{});
  FaultyFileSystem counting(*real);
  ASSERT_EQ(WriteAndReadBack(counting), 0);
  EXPECT_EQ(counting.Count(FileOp::kAny), 4);
  EXPECT_EQ(counting.Count(FileOp::kWrite), 1);

  // A sweep over every operation of the run: each k fails exactly one.
  for (long k = 1; k <= 4; ++k) {
    FaultyFileSystem faulty(*real);
    faulty.FailAt(FileOp::kAny, k, kDiskFull);
    EXPECT_EQ(WriteAndReadBack(faulty), kDiskFull) << "k " << k;
    EXPECT_TRUE(faulty.Fired());
    EXPECT_EQ(faulty.FailedName(), "KUDO.DAT");
    EXPECT_EQ(WriteAndReadBack(faulty), 0) << "the fault fires once";
  }

  FaultyFileSystem faulty(*real);
  faulty.FailAt(FileOp::kRead, 2, kDeviceIoError);
  EXPECT_EQ(WriteAndReadBack(faulty), 0);
  EXPECT_EQ(WriteAndReadBack(faulty), kDeviceIoError);
  EXPECT_EQ(faulty.Remove("KUDO.DAT"), 0);
  // Counting runs from construction: this is the second remove.
  faulty.FailAt(FileOp::kRemove, 2, kPathFileAccessError);
  EXPECT_EQ(faulty.Remove("GONE.DAT"), kPathFileAccessError);
  EXPECT_EQ(faulty.FailedName(), "GONE.DAT");

  // A failed write leaves its first half written, as a short pwrite does.
  FaultyFileSystem partial(*real);
  partial.WritePartly(true);
  partial.FailAt(FileOp::kWrite, 1, kDiskFull);
  std::unique_ptr<File> file;
  ASSERT_EQ(partial.Open("TORN.DAT", OpenMode::kOutput, &file), 0);
  EXPECT_EQ(file->WriteAt(0, "abcdef", 6), kDiskFull);
  ASSERT_EQ(file->Close(), 0);
  EXPECT_EQ(test::ReadHostFile(dir.File("TORN.DAT")), "abc");
}

}  // namespace
}  // namespace kudo
