#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/error_numbers.h"
#include "platform/files/host_file_system.h"
#include "support/test_env.h"

namespace kudo {
namespace {

std::wstring Wide(const std::string& path) { return std::filesystem::path(path).wstring(); }

// A handle held as the board holds its files: shared for reading and
// writing, but not for deleting.
class BoardHandle {
 public:
  explicit BoardHandle(const std::string& path)
      : handle_(CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~BoardHandle() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  bool open() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

std::string Contents(FileSystem& files, const std::string& name) {
  std::unique_ptr<File> file;
  EXPECT_EQ(files.Open(name, OpenMode::kTextRead, &file), kNoError) << name;
  return file ? test::ReadAll(*file) : std::string();
}

TEST(WindowsFileSystem, TheLockIsHeldAgainstEveryOtherOpenUntilClosed) {
  test::TempDir dir;
  auto files = MakeHostFileSystem(dir.path(), DriveMap{});
  std::unique_ptr<File> first, second;
  ASSERT_EQ(files->Open("KUDO.LCK", OpenMode::kLockedOutput, &first), kNoError);
  const FileStatus held = files->Open("KUDO.LCK", OpenMode::kLockedOutput, &second);
  EXPECT_EQ(held, kFileAlreadyOpen);
  ASSERT_NE(held.cause(), nullptr);
  EXPECT_EQ(held.cause()->operation, "lock");
  EXPECT_EQ(held.cause()->reason, "another process holds its lock");
  ASSERT_EQ(first->Close(), kNoError);
  EXPECT_EQ(files->Open("KUDO.LCK", OpenMode::kLockedOutput, &second), kNoError);
}

TEST(WindowsFileSystem, FilesTheBoardHoldsOpenAreReadWrittenAndReplaced) {
  test::TempDir dir;
  test::WriteHostFile(dir.File("USERFILE.DAT"), "old users");
  test::WriteHostFile(dir.File("KUDOBULL.TXT"), "old bulletin");
  auto files = MakeHostFileSystem(dir.path(), DriveMap{});
  const BoardHandle users(dir.File("USERFILE.DAT"));
  ASSERT_TRUE(users.open());

  std::unique_ptr<File> file;
  ASSERT_EQ(files->Open("USERFILE.DAT", OpenMode::kBinaryReadWrite, &file), kNoError);
  ASSERT_EQ(file->WriteAt(0, "new", 3), kNoError);
  ASSERT_EQ(file->Close(), kNoError);
  EXPECT_EQ(test::ReadHostFile(dir.File("USERFILE.DAT")), "new users");

  // A file the run alone holds open (shared for deleting, as every open of
  // the run is) is replaced under it.
  std::unique_ptr<File> reading;
  ASSERT_EQ(files->Open("KUDOBULL.TXT", OpenMode::kTextRead, &reading), kNoError);
  std::unique_ptr<Replacement> replacement;
  ASSERT_EQ(files->Replace("KUDOBULL.TXT", "KUDOBULL.TX$", &replacement), kNoError);
  EXPECT_FALSE(replacement->WritesInPlace());
  ASSERT_EQ(replacement->WriteAt(0, "new bulletin", 12), kNoError);
  EXPECT_EQ(test::ReadHostFile(dir.File("KUDOBULL.TXT")), "old bulletin");
  ASSERT_EQ(replacement->Commit(), kNoError);
  EXPECT_EQ(test::ReadHostFile(dir.File("KUDOBULL.TXT")), "new bulletin");
  EXPECT_FALSE(test::HostFileExists(dir.File("KUDOBULL.TX$")));
  reading.reset();

  // A bulletin the board holds open for a caller cannot be replaced by
  // name: it is written in place, and the run goes on.
  const BoardHandle caller(dir.File("KUDOBULL.TXT"));
  ASSERT_TRUE(caller.open());
  ASSERT_EQ(files->Replace("KUDOBULL.TXT", "KUDOBULL.TX$", &replacement), kNoError);
  ASSERT_EQ(replacement->WriteAt(0, "today", 5), kNoError);
  ASSERT_EQ(replacement->Commit(), kNoError);
  EXPECT_EQ(test::ReadHostFile(dir.File("KUDOBULL.TXT")), "today");
  EXPECT_FALSE(test::HostFileExists(dir.File("KUDOBULL.TX$")));
}

TEST(WindowsFileSystem, AReplacementNotCommittedLeavesTheFileAndNoScratch) {
  test::TempDir dir;
  test::WriteHostFile(dir.File("KUDO.DAT"), "old");
  test::WriteHostFile(dir.File("KUDO.TMP"), "a crashed run's");
  auto files = MakeHostFileSystem(dir.path(), DriveMap{});
  std::unique_ptr<Replacement> replacement;
  ASSERT_EQ(files->Replace("KUDO.DAT", "KUDO.TMP", &replacement), kNoError);
  ASSERT_EQ(replacement->WriteAt(0, "new", 3), kNoError);
  ASSERT_EQ(replacement->Close(), kNoError);
  EXPECT_EQ(test::ReadHostFile(dir.File("KUDO.DAT")), "old");
  EXPECT_FALSE(test::HostFileExists(dir.File("KUDO.TMP")));
}

TEST(WindowsFileSystem, NamesResolveToTheCaseTheFolderStores) {
  test::TempDir dir;
  test::WriteHostFile(dir.File("bulletin/kudo.bbs"), "x");
  auto files = MakeHostFileSystem(dir.path(), DriveMap{});
  std::string path;
  ASSERT_EQ(files->Resolve("BULLETIN\\KUDO.BBS", &path), kNoError);
  EXPECT_EQ(path, dir.path() + "/bulletin/kudo.bbs");
  // A new file gets the name as written.
  ASSERT_EQ(files->Resolve("BULLETIN\\NEW.TXT", &path), kNoError);
  EXPECT_EQ(path, dir.path() + "/bulletin/NEW.TXT");
}

TEST(WindowsFileSystem, DriveLettersAreRealDrivesUnlessMapped) {
  test::TempDir dir, drive;
  test::WriteHostFile(drive.File("DATA/KUDO.DAT"), "mapped");
  DriveMap drives;
  drives['D' - 'A'] = drive.path();
  auto files = MakeHostFileSystem(dir.path(), drives);
  EXPECT_EQ(Contents(*files, "D:\\DATA\\KUDO.DAT"), "mapped");
  EXPECT_EQ(Contents(*files, "d:/data/kudo.dat"), "mapped");
  // The drive the temporary folder is on, by its own letter.
  const std::string real = dir.path().substr(0, 2) + dir.path().substr(2) + "/REAL.TXT";
  test::WriteHostFile(dir.File("REAL.TXT"), "real");
  std::string dos = real;
  for (char& c : dos) {
    if (c == '/') c = '\\';
  }
  EXPECT_EQ(Contents(*files, dos), "real");
  // A name rooted without a drive starts at the current drive's root.
  std::string path;
  ASSERT_EQ(files->Resolve("\\KUDO.LOG", &path), kNoError);
  EXPECT_EQ(path, dir.path().substr(0, 2) + "/KUDO.LOG");
}

TEST(WindowsFileSystem, FailuresCarryTheSystemsCause) {
  test::TempDir dir;
  auto files = MakeHostFileSystem(dir.path(), DriveMap{});
  std::unique_ptr<File> file;
  const FileStatus missing = files->Open("KUDO.CFG", OpenMode::kTextRead, &file);
  EXPECT_EQ(missing, kFileNotFound);
  ASSERT_NE(missing.cause(), nullptr);
  EXPECT_EQ(missing.cause()->osError, static_cast<int>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(missing.cause()->hostPath, dir.path() + "/KUDO.CFG");

  const FileStatus folder = files->Open("NOWHERE\\B.TXT", OpenMode::kOutput, &file);
  EXPECT_EQ(folder, kPathNotFound);
  ASSERT_NE(folder.cause(), nullptr);
  EXPECT_EQ(folder.cause()->reason, "the folder " + dir.path() + "/NOWHERE does not exist");

  std::filesystem::create_directory(dir.File("DATA"));
  EXPECT_EQ(files->Open("DATA", OpenMode::kBinaryRead, &file), kPathFileAccessError);
}

TEST(WindowsFileSystem, TheNullDeviceTakesOutputAndReadsEmpty) {
  test::TempDir dir;
  auto files = MakeHostFileSystem(dir.path(), DriveMap{});
  std::unique_ptr<File> file;
  ASSERT_EQ(files->Open("NUL", OpenMode::kOutput, &file), kNoError);
  EXPECT_EQ(file->WriteAt(0, "gone", 4), kNoError);
  std::int64_t length = -1;
  EXPECT_EQ(file->Length(&length), kNoError);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(file->Close(), kNoError);
  std::unique_ptr<Replacement> replacement;
  ASSERT_EQ(files->Replace("NUL", "NUL.TMP", &replacement), kNoError);
  EXPECT_TRUE(replacement->WritesInPlace());
  EXPECT_EQ(replacement->Commit(), kNoError);
}

}  // namespace
}  // namespace kudo
