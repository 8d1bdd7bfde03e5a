/*
 * Exercises the POSIX file system against real files in a temporary folder, looking at the host
 * side directly to see what each call did or left alone. DOS names go in, and the tests check
 * which host file they reach, what each open mode creates, empties or refuses, and which error
 * number and cause come back. Permission checks need an ordinary user, so they drop to one in a
 * child process or are skipped for root. The last test runs the same names through the DOS path
 * rules and through the file system and expects equal results.
 */
#include "platform/files/posix_file_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>

#include "platform/files/dos_path.h"
#include "platform/error_numbers.h"
#include "support/test_env.h"
#include "support/tree_snapshot.h"
#include "support/file_cause.h"

namespace kudo {
namespace {

using test::HostFileExists;
using test::ReadAll;
using test::ReadHostFile;
using test::TempDir;
using test::WriteHostFile;

// The folder is declared first because the file system is built from its path, and members are
// initialised in the order of declaration. The open file comes last and so is closed first.
class PosixFileSystemTest : public ::testing::Test {
 protected:
  PosixFileSystemTest() : files(MakePosixFileSystem(dir.path(), DriveMap{})) {}

  TempDir dir;
  std::unique_ptr<FileSystem> files;
  std::unique_ptr<File> file;
};

TEST_F(PosixFileSystemTest, BinaryReadOfAMissingFileReadsAsEmptyCreatesNothingAndCannotWrite) {
  ASSERT_EQ(files->Open("DBGROUP.CFG", OpenMode::kBinaryRead, &file), 0);
  EXPECT_FALSE(HostFileExists(dir.File("DBGROUP.CFG")));
  // Starts at a value that cannot be right, as does the byte count below, so that a call which
  // succeeds without setting its result is noticed.
  std::int64_t length = -1;
  EXPECT_EQ(file->Length(&length), 0);
  EXPECT_EQ(length, 0);
  char byte = 0;
  std::size_t got = 1;
  EXPECT_EQ(file->ReadAt(0, &byte, 1, &got), 0);
  EXPECT_EQ(got, 0u);
  EXPECT_NE(file->WriteAt(0, "x", 1), 0);
  EXPECT_EQ(file->Close(), 0);
  // Asked again, because the refused write or the close could have created the file as well.
  EXPECT_FALSE(HostFileExists(dir.File("DBGROUP.CFG")));
  // A folder that is missing still fails.
  EXPECT_EQ(files->Open("MSGS\\GENERAL.DAT", OpenMode::kBinaryRead, &file), kPathNotFound);
}

TEST_F(PosixFileSystemTest, BinaryReadWriteKeepsWhatIsThereAndWritesAtPositions) {
  WriteHostFile(dir.File("KUDO.DAT"), "0123456789");
  ASSERT_EQ(files->Open("KUDO.DAT", OpenMode::kBinaryReadWrite, &file), 0);
  EXPECT_EQ(file->WriteAt(2, "ab", 2), 0);
  EXPECT_EQ(file->WriteAt(12, "Z", 1), 0);  // past the end: the gap reads as zeros
  EXPECT_EQ(file->Sync(), 0);
  // The length has to be given, since the string holds zero bytes: ten old positions, two zeros
  // for the gap at 10 and 11, and Z at 12 make 13.
  EXPECT_EQ(ReadAll(*file), std::string("01ab456789\0\0Z", 13));
  EXPECT_EQ(file->Close(), 0);

  ASSERT_EQ(files->Open("NEW.DAT", OpenMode::kBinaryReadWrite, &file), 0);
  EXPECT_EQ(file->WriteAt(0, "new", 3), 0);
  file.reset();  // the destructor closes
  EXPECT_EQ(ReadHostFile(dir.File("NEW.DAT")), "new");
}

TEST_F(PosixFileSystemTest, TextReadNeedsTheFile) {
  EXPECT_EQ(files->Open("NET.1", OpenMode::kTextRead, &file), kFileNotFound);
  // The failed open must not leave an empty file behind.
  EXPECT_FALSE(HostFileExists(dir.File("NET.1")));
  WriteHostFile(dir.File("NET.1"), "line");
  ASSERT_EQ(files->Open("NET.1", OpenMode::kTextRead, &file), 0);
  EXPECT_EQ(ReadAll(*file), "line");
  EXPECT_NE(file->WriteAt(0, "x", 1), 0);
}

TEST_F(PosixFileSystemTest, OutputCreatesOrEmpties) {
  WriteHostFile(dir.File("KUDO.LOG"), "old contents");
  ASSERT_EQ(files->Open("KUDO.LOG", OpenMode::kOutput, &file), 0);
  // Already empty on the host here, before anything is written: the open does the cutting, not the
  // first write or the close.
  EXPECT_EQ(ReadHostFile(dir.File("KUDO.LOG")), "");
  EXPECT_EQ(file->WriteAt(0, "new", 3), 0);
  std::size_t got = 99;
  char byte;
  EXPECT_NE(file->ReadAt(0, &byte, 1, &got), 0);  // write only
  EXPECT_EQ(file->Close(), 0);
  EXPECT_EQ(ReadHostFile(dir.File("KUDO.LOG")), "new");

  // Opening is enough to create the file, even with nothing written to it.
  ASSERT_EQ(files->Open("BULLETIN.TXT", OpenMode::kOutput, &file), 0);
  EXPECT_TRUE(HostFileExists(dir.File("BULLETIN.TXT")));
}

TEST_F(PosixFileSystemTest, CreatesFilesWithMode0666LessTheUmaskAndNeverWritableByOthers) {
  // The umask belongs to the whole process, so the old value is kept and put back at the end for
  // the tests that follow.
  const mode_t old = umask(0);
  for (const mode_t mask : {mode_t{0}, mode_t{002}, mode_t{022}, mode_t{077}}) {
    umask(mask);
    // A new name for each mask, because the mode is applied only when a file is created. The
    // number is decimal, so mask 022 gives KUDO18.LOG.
    const std::string name = "KUDO" + std::to_string(mask) + ".LOG";
    ASSERT_EQ(files->Open(name, OpenMode::kOutput, &file), 0);
    struct stat st;
    ASSERT_EQ(stat(dir.File(name).c_str(), &st), 0);
    // Write permission for others is taken away even when the umask would leave it: mask 0 gives
    // 0664 rather than 0666, 022 gives 0644 and 077 gives 0600.
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask & ~0002) << "umask " << mask;
  }
  umask(old);
}

TEST_F(PosixFileSystemTest, FindsNamesInAnyCaseAndCreatesThemAsWritten) {
  WriteHostFile(dir.File("data/userfile.dat"), "users");
  ASSERT_EQ(files->Open("DATA\\USERFILE.DAT", OpenMode::kBinaryRead, &file), 0);
  EXPECT_EQ(ReadAll(*file), "users");
  ASSERT_EQ(files->Open("DATA\\KUDO.DAT", OpenMode::kBinaryReadWrite, &file), 0);
  EXPECT_TRUE(HostFileExists(dir.File("data/KUDO.DAT")));
  // Two entries, userfile.dat and KUDO.DAT: the first open did not add a USERFILE.DAT beside the
  // file it found.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path() + "/data"),
                          std::filesystem::directory_iterator()),
            2);
}

TEST_F(PosixFileSystemTest, ResolvesDriveLettersThroughTheMap) {
  WriteHostFile(dir.File("dosc/vbbs/data/net.1"), "node");
  DriveMap drives;
  // The map is indexed by letter, with A at 0, so C is entry 2. It points at the folder that
  // stands for the drive's root.
  drives['C' - 'A'] = dir.File("dosc");
  files = MakePosixFileSystem(dir.File("dosc/vbbs"), drives);
  ASSERT_EQ(files->Open("C:\\VBBS\\DATA\\NET.1", OpenMode::kTextRead, &file), 0);
  EXPECT_EQ(ReadAll(*file), "node");
  // Without a letter the path starts at the root of the current drive. The current folder
  // dosc/vbbs lies under the folder mapped to C, so this finds the same file as above.
  ASSERT_EQ(files->Open("\\VBBS\\DATA\\NET.1", OpenMode::kTextRead, &file), 0);
  // A drive with no entry in the map counts as a missing path, not as a missing file.
  EXPECT_EQ(files->Open("D:\\NET.1", OpenMode::kTextRead, &file), kPathNotFound);
}

TEST_F(PosixFileSystemTest, ReportsMissingFoldersBadNamesAndFoldersOpenedAsFiles) {
  WriteHostFile(dir.File("MAIN.CFG"), "cfg");
  std::filesystem::create_directory(dir.File("DATA"));
  const OpenMode modes[] = {OpenMode::kBinaryRead, OpenMode::kBinaryReadWrite,
                            OpenMode::kTextRead, OpenMode::kOutput};
  // The errors must not depend on the mode. A binary read forgives a missing file, but not a
  // missing folder or a bad name.
  for (OpenMode mode : modes) {
    SCOPED_TRACE(static_cast<int>(mode));
    EXPECT_EQ(files->Open("NOPE\\USERFILE.DAT", mode, &file), kPathNotFound);
    EXPECT_EQ(files->Open("MAIN.CFG\\NET.1", mode, &file), kPathNotFound);
    EXPECT_EQ(files->Open("DATA", mode, &file), kPathFileAccessError);
    EXPECT_EQ(files->Open("", mode, &file), kBadFileName);
    // The length 3 keeps the zero byte in the name; built from the bare literal, the string would
    // end after "A" and be a valid name.
    EXPECT_EQ(files->Open(std::string("A\0B", 3), mode, &file), kBadFileName);
    // Longer than the 255 bytes that Linux file systems commonly allow for one name.
    EXPECT_EQ(files->Open(std::string(300, 'N'), mode, &file), kBadFileName);
  }
  // The modes that create files must not create the folder on the way.
  EXPECT_FALSE(HostFileExists(dir.File("NOPE")));
}

TEST_F(PosixFileSystemTest, ReadsPastTheEndShort) {
  WriteHostFile(dir.File("MAIN.CFG"), "0123456789");
  ASSERT_EQ(files->Open("MAIN.CFG", OpenMode::kBinaryRead, &file), 0);
  char buf[16];
  std::size_t got = 99;
  // Sixteen bytes are asked for and four are left from position 6. A short read is a success, and
  // the count tells how much of the buffer is valid.
  EXPECT_EQ(file->ReadAt(6, buf, sizeof buf, &got), 0);
  EXPECT_EQ(std::string(buf, got), "6789");
  // Exactly at the end, and far past it below, a read gives zero bytes and no error.
  EXPECT_EQ(file->ReadAt(10, buf, sizeof buf, &got), 0);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(file->ReadAt(1000, buf, sizeof buf, &got), 0);
  EXPECT_EQ(got, 0u);
  // A negative position is refused with its own error, as is any read after Close, which reports a
  // bad file number.
  EXPECT_EQ(file->ReadAt(-1, buf, 1, &got), kBadRecordNumber);
  EXPECT_EQ(file->Close(), 0);
  EXPECT_EQ(file->ReadAt(0, buf, 1, &got), kBadFileNameOrNumber);
}

// Asking changes nothing; as root everything is allowed.
TEST_F(PosixFileSystemTest, MayWriteAsksWithoutWriting) {
  WriteHostFile(dir.File("KUDO.CFG"), "settings");
  WriteHostFile(dir.File("data/kudo.dat"), "old totals");
  WriteHostFile(dir.File("FAILED.TXT"), "last run");
  const auto before = test::SnapshotTree(dir.path());
  // Each answer is 0 or an errno. A missing file cannot be written into, which is ENOENT, but its
  // name may still be added to the folder.
  EXPECT_EQ(files->MayWrite("KUDO.CFG").newEntry, 0);
  EXPECT_EQ(files->MayWrite("KUDO.CFG").ownEntry, 0);
  EXPECT_EQ(files->MayWrite("KUDO.CFG").intoFile, 0);
  EXPECT_EQ(files->MayWrite("MISSING").intoFile, ENOENT);
  EXPECT_EQ(files->MayWrite("MISSING").newEntry, 0);
  EXPECT_EQ(test::SnapshotTree(dir.path()), before);
  // A read-only file and folder, asked about as an ordinary user (as root
  // the kernel ignores permissions, so a child process drops to nobody).
  chmod(dir.path().c_str(), 0755);
  chmod(dir.File("KUDO.CFG").c_str(), 0444);
  // A folder without write permission refuses both new entries and changes to existing ones,
  // whatever the files in it allow.
  chmod(dir.File("data").c_str(), 0555);
  chmod(dir.File("FAILED.TXT").c_str(), 0666);
  // Returns one bool instead of using the test macros, because a child process can hand its result
  // back only as an exit status. FAILED.TXT, writable by everyone, shows that the refusals are not
  // simply given for every file.
  auto refused = [&] {
    return files->MayWrite("KUDO.CFG").intoFile == EACCES && files->MayWrite("FAILED.TXT").intoFile == 0 &&
           files->MayWrite("DATA\\KUDO.DAT").newEntry == EACCES &&
           files->MayWrite("DATA\\KUDO.DAT").ownEntry == EACCES;
  };
  if (geteuid() != 0) {
    EXPECT_TRUE(refused());
  } else {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // The group goes first: once the user is no longer root, the process may not change it. Exit
      // status 2 tells a failed drop apart from a wrong answer, which is 1.
      if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
      // Ends the child at once without running destructors, so that it does not clean up the
      // temporary folder its parent is still using.
      _exit(refused() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // A child killed by a signal has no exit status to read, so a normal exit is checked first.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  }
  // Write permission is given back so that an ordinary user can delete the folder's contents
  // afterwards.
  chmod(dir.File("data").c_str(), 0755);
  chmod(dir.File("KUDO.CFG").c_str(), 0644);
}

// Needs an ordinary user: root may write any file.
class PermissionFileSystemTest : public PosixFileSystemTest {
 protected:
  // A skip in SetUp also keeps the test body from running, so the tests of this class need no
  // check of their own.
  void SetUp() override {
    if (geteuid() == 0) {
      GTEST_SKIP() << "root bypasses file permissions; TestUserRun runs this as an ordinary user";
    }
  }
};

TEST_F(PermissionFileSystemTest, ReadOnlyFileCannotBeOpenedForWriting) {
  WriteHostFile(dir.File("KUDO.DAT"), "scores");
  ASSERT_EQ(chmod(dir.File("KUDO.DAT").c_str(), 0444), 0);
  EXPECT_EQ(files->Open("KUDO.DAT", OpenMode::kBinaryReadWrite, &file), kPathFileAccessError);
  EXPECT_EQ(files->Open("KUDO.DAT", OpenMode::kOutput, &file), kPathFileAccessError);
  // The refused kOutput open must not have emptied the file.
  EXPECT_EQ(ReadHostFile(dir.File("KUDO.DAT")), "scores");
  ASSERT_EQ(files->Open("KUDO.DAT", OpenMode::kBinaryRead, &file), 0);
}

TEST_F(PosixFileSystemTest, WritingToAFullDeviceIsDiskFull) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  // With no drives mapped, a leading backslash means the host's root, and any case matches, so
  // this reaches /dev/full, a device on which every write fails for lack of space.
  ASSERT_EQ(files->Open("\\DEV\\FULL", OpenMode::kOutput, &file), 0);
  EXPECT_EQ(file->WriteAt(0, "x", 1), kDiskFull);
}

TEST_F(PosixFileSystemTest, RemovesAndRenames) {
  // The two errors are kept apart: the folder is there and the file is not, or the folder itself
  // is missing.
  EXPECT_EQ(files->Remove("KUDO.DAT"), kFileNotFound);
  EXPECT_EQ(files->Remove("NOPE\\KUDO.DAT"), kPathNotFound);
  WriteHostFile(dir.File("kudo.dat"), "old");
  WriteHostFile(dir.File("KUDO.TMP"), "new");
  // The target keeps the case it has on disk.
  EXPECT_EQ(files->Rename("KUDO.TMP", "KUDO.DAT"), 0);
  // The new bytes are under the lower-case name that was already there, so no second file KUDO.DAT
  // was made beside it.
  EXPECT_EQ(ReadHostFile(dir.File("kudo.dat")), "new");
  EXPECT_FALSE(HostFileExists(dir.File("KUDO.TMP")));
  EXPECT_EQ(files->Rename("KUDO.TMP", "KUDO.DAT"), kFileNotFound);
  // The failed rename must leave its source alone, as the removal that follows shows by
  // succeeding.
  EXPECT_EQ(files->Rename("KUDO.DAT", "NOPE\\KUDO.DAT"), kPathNotFound);
  EXPECT_EQ(files->Remove("KUDO.DAT"), 0);
  EXPECT_FALSE(HostFileExists(dir.File("kudo.dat")));
}

// A rename whose source's folder is missing fails naming the source and
// leaves the target as it was.
TEST_F(PosixFileSystemTest, ARenameFromAMissingFolderLeavesTheTarget) {
  WriteHostFile(dir.File("KUDO.DAT"), "old");
  const FileStatus missing = files->Rename("NOPE\\KUDO.TMP", "KUDO.DAT");
  EXPECT_EQ(missing, kPathNotFound);
  EXPECT_EQ(test::CauseOf(missing).name, "NOPE\\KUDO.TMP");
  EXPECT_EQ(ReadHostFile(dir.File("KUDO.DAT")), "old");

  // The same through a link to a folder that the link's owner does not
  // own: the link is refused as every refused link is (error 75, the link
  // named), and nothing is renamed.
  const struct passwd* other = getpwnam("kudotest");
  // Only root can give a link to another user, and that user has to exist on the host; getpwnam
  // returns null when it does not. The first half of the test has already run by then.
  if (geteuid() != 0 || other == nullptr) GTEST_SKIP() << "needs root and the user kudotest to own a link";
  std::filesystem::create_directory(dir.File("REAL"));
  WriteHostFile(dir.File("REAL/KUDO.TMP"), "new");
  std::filesystem::create_directory_symlink(dir.File("REAL"), dir.File("LINKED"));
  // Changes the owner of the link itself; chown would follow it and change the folder REAL
  // instead.
  ASSERT_EQ(lchown(dir.File("LINKED").c_str(), other->pw_uid, other->pw_gid), 0);
  const FileStatus rc = files->Rename("LINKED\\KUDO.TMP", "KUDO.DAT");
  EXPECT_EQ(test::CauseOf(rc).name, "LINKED\\KUDO.TMP");
  // Both files are checked before the error number: neither the target nor the source behind the
  // link may have moved.
  EXPECT_EQ(ReadHostFile(dir.File("KUDO.DAT")), "old");
  EXPECT_EQ(ReadHostFile(dir.File("REAL/KUDO.TMP")), "new");
  EXPECT_EQ(rc, kPathFileAccessError) << test::CauseOf(rc).reason;
}

TEST_F(PosixFileSystemTest, RecordsWhatEachFailedOperationWasWorkingOn) {
  WriteHostFile(dir.File("MAIN.CFG"), "cfg");
  std::filesystem::create_directory(dir.File("DATA"));
  struct Case {
    std::function<FileStatus()> operation;
    FileFailure expected;
    // A piece of text that the reason must contain, in place of comparing it whole; the reason
    // inside the expected failure is left empty and not looked at.
    std::string reasonHolds;
  };
  const std::string home = dir.path();
  // A name that cannot be turned into a host path, by an unmapped drive or by being empty, has an
  // empty path and errno 0, since the host was never asked. A failed rename names its source in
  // the cause and mentions the target in the reason.
  const Case cases[] = {
      {[&] { return files->Open("NET.1", OpenMode::kTextRead, &file); },
       {kFileNotFound, "open", "NET.1", home + "/NET.1", ENOENT, ""}, ""},
      {[&] { return files->Open("BULLETIN\\KUDO.BBS", OpenMode::kOutput, &file); },
       {kPathNotFound, "open", "BULLETIN\\KUDO.BBS", home + "/BULLETIN/KUDO.BBS", ENOENT, ""},
       "the folder " + home + "/BULLETIN does not exist"},
      {[&] { return files->Open("data", OpenMode::kTextRead, &file); },
       {kPathFileAccessError, "open", "data", home + "/DATA", EISDIR, ""}, ""},
      {[&] { return files->Open("MAIN.CFG\\NET.1", OpenMode::kTextRead, &file); },
       {kPathNotFound, "open", "MAIN.CFG\\NET.1", home + "/MAIN.CFG/NET.1", ENOTDIR, ""},
       home + "/MAIN.CFG is not a folder"},
      {[&] { return files->Open("D:\\KUDO.DAT", OpenMode::kTextRead, &file); },
       {kPathNotFound, "open", "D:\\KUDO.DAT", "", 0, ""}, "KUDO_DRIVE_D"},
      {[&] { return files->Open("", OpenMode::kTextRead, &file); },
       {kBadFileName, "open", "", "", 0, ""}, "empty"},
      {[&] { return files->Remove("data\\KUDO.DAT"); },
       {kFileNotFound, "remove", "data\\KUDO.DAT", home + "/DATA/KUDO.DAT", ENOENT, ""}, ""},
      {[&] { return files->Rename("KUDO.TMP", "KUDO.DAT"); },
       {kFileNotFound, "rename", "KUDO.TMP", home + "/KUDO.TMP", ENOENT, ""}, home + "/KUDO.DAT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected.name);
    const FileStatus status = c.operation();
    EXPECT_EQ(status, c.expected.number);
    const FileFailure got = test::CauseOf(status);
    EXPECT_EQ(got.number, c.expected.number);
    EXPECT_EQ(got.operation, c.expected.operation);
    EXPECT_EQ(got.name, c.expected.name);
    EXPECT_EQ(got.hostPath, c.expected.hostPath);
    EXPECT_EQ(got.osError, c.expected.osError);
    // Searching for an empty string succeeds at position 0, so cases without a text accept any
    // reason.
    EXPECT_NE(got.reason.find(c.reasonHolds), std::string::npos) << got.reason;
  }
}

TEST_F(PosixFileSystemTest, OpenFilesReportTheirFailuresWithTheirCause) {
  WriteHostFile(dir.File("MAIN.CFG"), "cfg");
  ASSERT_EQ(files->Open("main.cfg", OpenMode::kBinaryRead, &file), 0);
  FileStatus status = file->WriteAt(0, "x", 1);
  EXPECT_NE(status, 0);
  FileFailure got = test::CauseOf(status);
  EXPECT_EQ(got.operation, "write");
  // The open file remembers the name it was opened with, next to the host path in its spelling on
  // disk.
  EXPECT_EQ(got.name, "main.cfg");
  EXPECT_EQ(got.hostPath, dir.File("MAIN.CFG"));
  // EBADF is what the kernel gives for a write to a descriptor opened only for reading.
  EXPECT_EQ(got.osError, EBADF);
  EXPECT_EQ(file->Close(), 0);
  char byte;
  std::size_t n = 0;
  status = file->ReadAt(0, &byte, 1, &n);
  // After Close the operation still fails with a cause of its own, here for "read".
  EXPECT_EQ(status, kBadFileNameOrNumber);
  EXPECT_EQ(test::CauseOf(status).operation, "read");

  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  ASSERT_EQ(files->Open("\\DEV\\FULL", OpenMode::kOutput, &file), 0);
  status = file->WriteAt(0, "x", 1);
  EXPECT_EQ(status, kDiskFull);
  got = test::CauseOf(status);
  EXPECT_EQ(got.number, kDiskFull);
  EXPECT_EQ(got.operation, "write");
  EXPECT_EQ(got.name, "\\DEV\\FULL");
  // The cause shows the path after resolving, in the host's own case, while the name stays as it
  // was typed.
  EXPECT_EQ(got.hostPath, "/dev/full");
  EXPECT_EQ(got.osError, ENOSPC);
}

TEST_F(PosixFileSystemTest, ResolvesNamesAsOpenDoesGivingNoCauseOfItsOwn) {
  WriteHostFile(dir.File("data/userfile.dat"), "users");
  // This status is kept across the calls below to show that resolving other names does not disturb
  // its cause.
  const FileStatus opened = files->Open("NOPE\\X", OpenMode::kTextRead, &file);
  EXPECT_EQ(opened, kPathNotFound);
  std::string path;
  EXPECT_EQ(files->Resolve("DATA\\USERFILE.DAT", &path), 0);
  EXPECT_EQ(path, dir.File("data/userfile.dat"));
  // The dot stays in place, the two dots go back up from Data, and the trailing spaces are
  // dropped. That leaves data\KUDO.DAT, whose missing last part keeps its capitals.
  EXPECT_EQ(files->Resolve("Data\\.\\..\\data\\KUDO.DAT  ", &path), 0);
  EXPECT_EQ(path, dir.File("data/KUDO.DAT"));
  const FileStatus resolved = files->Resolve("OTHER\\KUDO.DAT", &path);
  EXPECT_EQ(resolved, kPathNotFound);
  EXPECT_EQ(test::CauseOf(opened).name, "NOPE\\X");
  // A failed Resolve returns the error number but names no file; the cause is left to the
  // operations that really work on one.
  EXPECT_EQ(test::CauseOf(resolved).name, "");
}

// The file system walks folders through open descriptors; on a real tree it
// must come to the same host paths, and the same errors, as the DOS rules
// over path names.
TEST(PosixFileSystemResolve, AgreesWithTheDosRulesOnARealTree) {
  // The tree holds the awkward cases: mixed-case folders, and three files in Dup whose names
  // differ only in case. DUP\abc has an exact match, DUP\aBC has none, and both sides must then
  // pick the same file of the three.
  TempDir dir;
  for (const char* file : {"home/bbs/MAIN.CFG", "home/bbs/kudo.cfg", "home/bbs/data/UserFile.dat",
                           "home/bbs/data/net.1", "home/bbs/Msgs/general.msg", "home/bbs/Dup/abc",
                           "home/bbs/Dup/Abc", "home/bbs/Dup/ABC", "srv/dosc/VBBS/Data/users.dat"}) {
    WriteHostFile(dir.File(file), "x");
  }
  // Placed inside the current folder but leading out of it, so LINKED\.. shows whether both sides
  // step back in the same way.
  std::filesystem::create_symlink(dir.File("srv/dosc/VBBS/Data"), dir.File("home/bbs/Linked"));
  // Gives the path rules their view of the disk: the names in a folder, and 0 or the errno if it
  // cannot be read.
  const FolderLister list = [](const std::string& folder, std::vector<std::string>* names) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
      names->push_back(entry.path().filename().string());
    }
    return ec ? ec.value() : 0;
  };
  const EntryExists exists = [](const std::string& path) {
    struct stat st;
    // Asks about the entry itself without following it, so a link counts as existing even if its
    // target is gone.
    return lstat(path.c_str(), &st) == 0;
  };
  // The three layouts add drives one by one: C alone, away from the current folder, then E on a
  // folder above it, then F on the current folder itself. Paths that start at the root or climb
  // with two dots depend on which drive the current folder belongs to.
  for (int layout = 0; layout < 3; ++layout) {
    DosPathBase base{dir.File("home/bbs"), {}};
    base.drives['C' - 'A'] = dir.File("srv/dosc");
    if (layout >= 1) base.drives['E' - 'A'] = dir.File("home");
    if (layout >= 2) base.drives['F' - 'A'] = dir.File("home/bbs");
    auto files = MakePosixFileSystem(base.currentDirectory, base.drives);
    for (const char* name :
         {"MAIN.CFG", "main.cfg", "KUDO.CFG", "DATA\\USERFILE.DAT", "DATA  \\NET.1   ",
          "MSGS\\\\GENERAL.MSG", ".\\DATA\\..\\MAIN.CFG", "..\\BBS\\DATA\\NET.1", "DUP\\abc",
          "DUP\\aBC", "Data\\New.Txt", "NOPE\\KUDO.DAT", "DATA\\NOPE\\..\\NET.1",
          "C:\\VBBS\\DATA\\USERS.DAT", "c:\\vbbs\\data\\", "C:\\..\\..\\VBBS", "D:\\KUDO.DAT",
          "\\BBS\\MAIN.CFG", "E:\\BBS\\DATA\\NET.1", "..\\..\\BBS", "\\MAIN.CFG",
          "LINKED\\USERS.DAT", "LINKED\\..\\MAIN.CFG", ""}) {
      // Both start with the same marker, so a call that succeeds without setting its path shows up
      // as a difference, unless both fail to set it.
      std::string expected = "unset";
      std::string got = "unset";
      const int expectedRc = ResolveDosPath(name, base, list, exists, &expected);
      EXPECT_EQ(files->Resolve(name, &got), expectedRc) << name << ", layout " << layout;
      // Paths are compared only on success; after an error the numbers alone have to agree.
      if (expectedRc == 0) {
        EXPECT_EQ(got, expected) << name << ", layout " << layout;
      }
    }
    // A file where a folder should be stops the walk, as it stops Open;
    // the rules over path names leave that to the open.
    std::string got;
    EXPECT_EQ(files->Resolve("MAIN.CFG\\NET.1", &got), kPathNotFound);
  }
}

}  // namespace
}  // namespace kudo
