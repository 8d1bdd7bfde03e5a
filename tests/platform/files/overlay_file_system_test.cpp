/*
 * Drives an overlay that keeps writes, removals and renames in memory while reading through to the
 * file system below it. The fixture lays out a real folder, puts a POSIX file system over it and
 * the overlay over that, then compares snapshots of the folder to show that nothing reached the
 * disk. What the overlay holds is read back by opening files through it and from its lists of
 * written and deleted host paths. Wrappers around the base supply refusals and injected errors, so
 * that the error number and the recorded cause of a failure can be checked without a host that
 * really fails.
 */
#include "platform/files/overlay_file_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "platform/error_numbers.h"
#include "platform/files/host_path.h"
#include "platform/files/posix_file_system.h"
#include "support/file_cause.h"
#include "support/faulty_file_system.h"
#include "support/memory_file_system.h"
#include "support/test_env.h"
#include "support/tree_snapshot.h"

namespace kudo {
namespace {

using test::FileOp;
using test::ReadAll;
using test::ReadHostFile;
using test::WriteHostFile;

// The bytes of a file opened through `files`, or the open's error.
std::string Contents(FileSystem& files, std::string_view name) {
  // Success and failure share one string, so a single comparison covers both: a missing file gives
  // "error 53", the number of kFileNotFound.
  std::unique_ptr<File> file;
  if (const int rc = files.Open(name, OpenMode::kTextRead, &file); rc != 0) return "error " + std::to_string(rc);
  return ReadAll(*file);
}

// Writes from position 0 and cuts nothing itself, so the mode decides what becomes of older bytes:
// kOutput empties the file first, kBinaryReadWrite leaves whatever lies past the new bytes. The
// first error is returned, and the result of Close counts as well.
int WriteWhole(FileSystem& files, std::string_view name, OpenMode mode, std::string_view bytes) {
  std::unique_ptr<File> file;
  if (const int rc = files.Open(name, mode, &file); rc != 0) return rc;
  if (const int rc = file->WriteAt(0, bytes.data(), bytes.size()); rc != 0) return rc;
  return file->Close();
}

// An overlay over a real board folder, which must come through unchanged.
class OverlayTest : public ::testing::Test {
 protected:
  // The snapshot comes last, after the files are laid out and both file systems are built, so that
  // any later difference comes from the test itself.
  OverlayTest() {
    WriteHostFile(dir.File("KUDO.CFG"), "settings");
    WriteHostFile(dir.File("data/kudo.dat"), "old totals");
    WriteHostFile(dir.File("FAILED.TXT"), "last run");
    base = MakePosixFileSystem(dir.path(), DriveMap{});
    overlay = std::make_unique<OverlayFileSystem>(*base);
    before = test::SnapshotTree(dir.path());
  }
  // Runs after each test body and before the members go, so the folder still exists to be
  // compared.
  ~OverlayTest() override { EXPECT_EQ(test::SnapshotTree(dir.path()), before) << "the base was changed"; }

  // Keys are host paths with the board folder cut off, which leaves the leading slash: KUDO.LOG in
  // the board folder becomes "/KUDO.LOG". The map sorts them, so the order in which the overlay
  // lists its files does not matter.
  std::map<std::string, std::string> Written() const {
    std::map<std::string, std::string> written;
    for (const auto& file : overlay->WrittenFiles()) written[file.hostPath.substr(dir.path().size())] = file.bytes;
    return written;
  }

  // The order of these members matters: they are destroyed from the last to the first, so the
  // overlay goes before the base it was built on, and the folder goes after both.
  test::TempDir dir;
  std::unique_ptr<FileSystem> base;
  std::unique_ptr<OverlayFileSystem> overlay;
  std::map<std::string, test::TreeEntry> before;
};

TEST_F(OverlayTest, ReadsSeeTheWritesAndTheBaseIsOnlyRead) {
  EXPECT_EQ(Contents(*overlay, "KUDO.CFG"), "settings");
  // Emptying, read-write changes at positions, creation by every writing
  // mode; a missing board file read in binary reads as empty, made nowhere.
  EXPECT_EQ(WriteWhole(*overlay, "FAILED.TXT", OpenMode::kOutput, "new"), 0);
  // Finds data/kudo.dat in spite of the case and overwrites three bytes of "old totals", which
  // must then read "NEW totals".
  EXPECT_EQ(WriteWhole(*overlay, "DATA\\KUDO.DAT", OpenMode::kBinaryReadWrite, "NEW"), 0);
  EXPECT_EQ(WriteWhole(*overlay, "KUDO.LOG", OpenMode::kLockedOutput, "log"), 0);
  std::unique_ptr<File> file;
  ASSERT_EQ(overlay->Open("DBGROUP.CFG", OpenMode::kBinaryRead, &file), 0);
  // The open succeeded without a file behind it, but the handle is still for reading only.
  EXPECT_NE(file->WriteAt(0, "x", 1), 0) << "read-only";
  EXPECT_EQ(file->Close(), 0);

  // Shorter than the "last run" below it: had the open not emptied the file, this would read "newt
  // run".
  EXPECT_EQ(Contents(*overlay, "FAILED.TXT"), "new");
  EXPECT_EQ(Contents(*overlay, "data/KUDO.DAT"), "NEW totals");
  EXPECT_EQ(Contents(*overlay, "KUDO.LOG"), "log");
  // A text read needs a real file, so error 53 shows that the binary open above did not create
  // one.
  EXPECT_EQ(Contents(*overlay, "DBGROUP.CFG"), "error 53");
  // A second locked open: nothing outside sees the overlay, nothing to lock.
  EXPECT_EQ(WriteWhole(*overlay, "KUDO.LOG", OpenMode::kLockedOutput, "again"), 0);

  // The file that was on disk keeps its lower-case host name although it was opened in capitals;
  // the new one has the name it was given. DBGROUP.CFG must not appear.
  const std::map<std::string, std::string> expected = {
      {"/FAILED.TXT", "new"}, {"/KUDO.LOG", "again"}, {"/data/kudo.dat", "NEW totals"}};
  EXPECT_EQ(Written(), expected);
  EXPECT_TRUE(overlay->DeletedFiles().empty());
}

TEST_F(OverlayTest, RemovalHidesTheBaseFileUntilItIsMadeAgain) {
  ASSERT_EQ(overlay->Remove("DATA\\KUDO.DAT"), 0);
  EXPECT_EQ(Contents(*overlay, "DATA\\KUDO.DAT"), "error 53");
  // The second removal has to fail even though the file is still on disk, because the overlay's
  // view decides.
  EXPECT_EQ(overlay->Remove("DATA\\KUDO.DAT"), kFileNotFound);
  // The deleted file is listed under its spelling on disk, not the one passed to Remove.
  EXPECT_EQ(overlay->DeletedFiles(), std::vector<std::string>{dir.File("data/kudo.dat")});
  EXPECT_TRUE(Written().empty());

  // Made again after the removal, the name is taken as written, as on disk.
  EXPECT_EQ(WriteWhole(*overlay, "DATA\\KUDO.DAT", OpenMode::kBinaryReadWrite, "fresh"), 0);
  // The old bytes must not show through: five bytes laid over "old totals" would have given
  // "freshotals".
  EXPECT_EQ(Contents(*overlay, "data\\kudo.dat"), "fresh");
  std::string path;
  // A third spelling finds the overlay's file. The folder keeps its name from disk, the file the
  // name it was made with.
  ASSERT_EQ(overlay->Resolve("data\\Kudo.Dat", &path), 0);
  EXPECT_EQ(path, dir.File("data/KUDO.DAT"));
  const std::map<std::string, std::string> expected = {{"/data/KUDO.DAT", "fresh"}};
  EXPECT_EQ(Written(), expected);
  // The old host file stays listed as deleted, since data/kudo.dat and data/KUDO.DAT are two
  // different names on a case-sensitive host.
  EXPECT_EQ(overlay->DeletedFiles(), std::vector<std::string>{dir.File("data/kudo.dat")});

  // A file only the overlay made leaves nothing behind when removed.
  ASSERT_EQ(overlay->Remove("DATA\\KUDO.DAT"), 0);
  EXPECT_TRUE(Written().empty());
}

TEST_F(OverlayTest, NamesMatchTheOverlaysFilesInAnyCase) {
  EXPECT_EQ(WriteWhole(*overlay, "Bulletin.Txt", OpenMode::kOutput, "b"), 0);
  EXPECT_EQ(Contents(*overlay, "BULLETIN.TXT"), "b");
  std::string path;
  ASSERT_EQ(overlay->Resolve("bulletin.txt", &path), 0);
  // The spelling used at creation is returned, not the one asked for.
  EXPECT_EQ(path, dir.File("Bulletin.Txt"));
  // The base's own files still win where they exist as written.
  ASSERT_EQ(overlay->Resolve("kudo.cfg", &path), 0);
  EXPECT_EQ(path, dir.File("KUDO.CFG"));
  // Errors as the base gives them.
  std::unique_ptr<File> file;
  // Creating a file does not create its folder, and a folder cannot be opened as a file, here
  // found as "data" in another case.
  EXPECT_EQ(overlay->Open("NOWHERE\\X.TXT", OpenMode::kOutput, &file), kPathNotFound);
  EXPECT_EQ(overlay->Open("DATA", OpenMode::kOutput, &file), kPathFileAccessError);
  const FileStatus missing = overlay->Open("MISSING.CFG", OpenMode::kTextRead, &file);
  EXPECT_EQ(missing, kFileNotFound);
  // The cause carries both the name as the caller gave it and the host path where the file would
  // have been.
  EXPECT_EQ(test::CauseOf(missing).name, "MISSING.CFG");
  EXPECT_EQ(test::CauseOf(missing).hostPath, dir.File("MISSING.CFG"));
}

TEST_F(OverlayTest, ReplaceAndRenameHappenInMemory) {
  std::unique_ptr<Replacement> replacement;
  // The second name is the scratch file's; the target keeps its old contents until Commit.
  ASSERT_EQ(overlay->Replace("FAILED.TXT", "FAILED.TXT$", &replacement), 0);
  EXPECT_EQ(replacement->WriteAt(0, "replaced", 8), 0);
  EXPECT_EQ(Contents(*overlay, "FAILED.TXT"), "last run") << "not before the commit";
  EXPECT_EQ(replacement->Commit(), 0);
  EXPECT_EQ(Contents(*overlay, "FAILED.TXT"), "replaced");
  EXPECT_EQ(Contents(*overlay, "FAILED.TXT$"), "error 53");

  // Discarded uncommitted: nothing left, not even the scratch file.
  ASSERT_EQ(overlay->Replace("KUDO.CFG", "KUDO.CF$", &replacement), 0);
  EXPECT_EQ(replacement->WriteAt(0, "half", 4), 0);
  // Close without Commit drops the new contents, so the target still reads as it did on disk.
  EXPECT_EQ(replacement->Close(), 0);
  EXPECT_EQ(Contents(*overlay, "KUDO.CFG"), "settings");

  // A base file renamed: gone from its old name, whole under the new.
  ASSERT_EQ(overlay->Rename("DATA\\KUDO.DAT", "DATA\\KUDO.BAK"), 0);
  EXPECT_EQ(Contents(*overlay, "DATA\\KUDO.BAK"), "old totals");
  EXPECT_EQ(Contents(*overlay, "DATA\\KUDO.DAT"), "error 53");
  // A missing source and a target that is a folder give different errors. The second must also
  // leave KUDO.CFG where it was, which the lists below confirm.
  EXPECT_EQ(overlay->Rename("DATA\\GONE", "DATA\\X"), kFileNotFound);
  EXPECT_EQ(overlay->Rename("KUDO.CFG", "DATA"), kPathFileAccessError);

  // The renamed file appears twice: its bytes as written under the new name, its old host path as
  // deleted. KUDO.CFG is in neither list, so the discarded replacement left no trace, and neither
  // did the scratch files.
  const std::map<std::string, std::string> expected = {{"/FAILED.TXT", "replaced"}, {"/data/KUDO.BAK", "old totals"}};
  EXPECT_EQ(Written(), expected);
  EXPECT_EQ(overlay->DeletedFiles(), std::vector<std::string>{dir.File("data/kudo.dat")});
}

// A file with a second name is replaced in place, and the commit cuts it to
// what was written, also when nothing was.
TEST(OverlayInPlace, TheCommitCutsTheBaseFileToWhatWasWritten) {
  test::TempDir dir;
  WriteHostFile(dir.File("FAILED.TXT"), "last run");
  WriteHostFile(dir.File("BULLETIN.TXT"), "old standings");
  // The hard link gives each file its second name. It has to exist before the snapshot, which
  // would otherwise report it as a change.
  for (const char* name : {"FAILED.TXT", "BULLETIN.TXT"}) {
    ASSERT_EQ(link(dir.File(name).c_str(), dir.File(std::string(name) + ".LNK").c_str()), 0) << errno;
  }
  auto base = MakePosixFileSystem(dir.path(), DriveMap{});
  OverlayFileSystem overlay(*base);
  const auto before = test::SnapshotTree(dir.path());
  // Only the first element spells out its type; the second is a bare brace list, from which no
  // type could be deduced.
  for (const auto& [name, bytes] : {std::pair<const char*, std::string>{"FAILED.TXT", ""}, {"BULLETIN.TXT", "new"}}) {
    SCOPED_TRACE(name);
    std::unique_ptr<Replacement> replacement;
    ASSERT_EQ(overlay.Replace(name, "KUDO.TMP", &replacement), 0);
    EXPECT_TRUE(replacement->WritesInPlace());
    // For the empty case WriteAt is not called at all, so Commit alone must empty the file. For
    // the other, three bytes over "old standings" would read "new standings" if the commit did not
    // cut.
    if (!bytes.empty()) {
      EXPECT_EQ(replacement->WriteAt(0, bytes.data(), bytes.size()), 0);
    }
    EXPECT_EQ(replacement->Commit(), 0);
    EXPECT_EQ(Contents(overlay, name), bytes);
  }
  std::map<std::string, std::string> written;
  for (const auto& file : overlay.WrittenFiles()) written[file.hostPath] = file.bytes;
  // Only the names that were replaced are listed, not their .LNK partners.
  EXPECT_EQ(written, (std::map<std::string, std::string>{{dir.File("BULLETIN.TXT"), "new"}, {dir.File("FAILED.TXT"), ""}}));
  EXPECT_EQ(test::SnapshotTree(dir.path()), before) << "the base was changed";
}

// The real board folder, answering MayWrite with the refusals a test gives
// (as root the host itself refuses nothing).
class RefusingFileSystem : public test::FaultyFileSystem {
 public:
  // Both sets hold host paths in their spelling on disk, because they are compared with what
  // Resolve returns. A DOS name put in them would never match.
  RefusingFileSystem(FileSystem& base, std::set<std::string> readOnly, std::set<std::string> closedFolders)
      : FaultyFileSystem(base), readOnly_(std::move(readOnly)), closedFolders_(std::move(closedFolders)) {}
  WriteAnswer MayWrite(std::string_view name) override {
    std::string path;
    if (Resolve(name, &path) != 0) return {ENOENT, ENOENT, ENOENT, false};
    WriteAnswer answer;
    // Writing into a file depends on the file, while adding or removing a name depends on its
    // folder, so the two are answered separately. A missing file in an open folder gets 0
    // throughout here.
    answer.intoFile = readOnly_.count(path) != 0 ? EACCES : 0;
    answer.newEntry = answer.ownEntry = closedFolders_.count(ParentOf(path)) != 0 ? EACCES : 0;
    return answer;
  }

 private:
  std::set<std::string> readOnly_;
  std::set<std::string> closedFolders_;
};

// The host's refusals come through, though nothing is tried on the host.
TEST_F(OverlayTest, RefusesWhatTheHostWouldRefuse) {
  RefusingFileSystem refusing(*base, {dir.File("FAILED.TXT")}, {dir.File("data")});
  // A second overlay over the refusing wrapper; the fixture's own is not used in this test.
  OverlayFileSystem checked(refusing);

  std::unique_ptr<File> file;
  const FileStatus refused = checked.Open("FAILED.TXT", OpenMode::kOutput, &file);
  EXPECT_EQ(refused, kPathFileAccessError);
  const FileFailure failure = test::CauseOf(refused);
  EXPECT_EQ(failure.number, kPathFileAccessError);
  EXPECT_EQ(failure.operation, "open");
  EXPECT_EQ(failure.name, "FAILED.TXT");
  EXPECT_EQ(failure.hostPath, dir.File("FAILED.TXT"));
  // The errno is the one MayWrite answered, passed on as if the host's open had failed.
  EXPECT_EQ(failure.osError, EACCES);
  EXPECT_EQ(Contents(checked, "FAILED.TXT"), "last run") << "reading is allowed";

  const FileStatus created = checked.Open("DATA\\NEW.DAT", OpenMode::kOutput, &file);
  EXPECT_EQ(created, kPathFileAccessError);
  // A new name fails as "create", an existing one as "open", so the cause tells which of the two
  // was refused.
  EXPECT_EQ(test::CauseOf(created).operation, "create");
  // Removal is decided by the folder: the file itself is writable, and it must still be readable
  // afterwards.
  EXPECT_EQ(checked.Remove("DATA\\KUDO.DAT"), kPathFileAccessError);
  EXPECT_EQ(Contents(checked, "DATA\\KUDO.DAT"), "old totals");

  // A writable file in a closed folder is replaced (in place, on the host).
  std::unique_ptr<Replacement> replacement;
  ASSERT_EQ(checked.Replace("DATA\\KUDO.DAT", "DATA\\KUDO.TMP", &replacement), 0);
  EXPECT_EQ(replacement->WriteAt(0, "new", 3), 0);
  EXPECT_EQ(replacement->Commit(), 0);
  EXPECT_EQ(Contents(checked, "DATA\\KUDO.DAT"), "new");
  // Nothing exists here to be written in place, so the closed folder's refusal of a new entry
  // stands.
  EXPECT_EQ(checked.Replace("DATA\\NEW.DAT", "DATA\\NEW.TMP", &replacement), kPathFileAccessError);
}

// Failures name the DOS name, the operation, the host path and an errno
// that fits the error, in memory and for injected faults alike.
TEST(OverlayFailures, RecordNameOperationPathAndErrno) {
  test::MemoryFileSystem files;
  files.MakeFolder("/board/DATA");
  files.WriteFile("/board/MAIN.CFG", "cfg");
  // Five bytes cannot fit in four, however the three of MAIN.CFG are counted, so the write below
  // runs out of space.
  files.SetCapacity(4);
  test::FaultyFileSystem faulty(files);
  std::unique_ptr<File> file;
  struct Case {
    const char* what;
    std::function<FileStatus()> run;
    FileFailure expected;
  };
  // The cases run in order and share one file handle: the disk-full case opens KUDO.LOG, and the
  // sync case after it uses the handle left open. Moving or removing one can break the next.
  const Case cases[] = {
      {"missing file", [&] { return faulty.Open("DATA\\NET.1", OpenMode::kTextRead, &file); },
       {kFileNotFound, "open", "DATA\\NET.1", "/board/DATA/NET.1", ENOENT, {}}},
      {"missing folder", [&] { return faulty.Open("MSGS\\A.DAT", OpenMode::kBinaryRead, &file); },
       {kPathNotFound, "open", "MSGS\\A.DAT", "/board/MSGS/A.DAT", ENOENT,
        "the folder /board/MSGS does not exist"}},
      {"file as a folder", [&] { return faulty.Open("MAIN.CFG\\NET.1", OpenMode::kTextRead, &file); },
       {kPathNotFound, "open", "MAIN.CFG\\NET.1", "/board/MAIN.CFG/NET.1", ENOTDIR,
        "/board/MAIN.CFG is not a folder"}},
      {"folder as a file", [&] { return faulty.Open("data", OpenMode::kOutput, &file); },
       {kPathFileAccessError, "open", "data", "/board/DATA", EISDIR, {}}},
      {"disk full", [&] {
         faulty.Open("KUDO.LOG", OpenMode::kOutput, &file);
         return file->WriteAt(0, "12345", 5);
       },
       {kDiskFull, "write", "KUDO.LOG", "/board/KUDO.LOG", ENOSPC, {}}},
      {"injected I/O error", [&] {
         // One more than the syncs counted so far, so the fault hits the very next one.
         faulty.FailAt(FileOp::kSync, faulty.Count(FileOp::kSync) + 1, kDeviceIoError);
         return file->Sync();
       },
       {kDeviceIoError, "sync", "KUDO.LOG", "/board/KUDO.LOG", EIO, {}}},
      {"injected full disk", [&] {
         // No rename has been made yet, so the first is the one below.
         faulty.FailAt(FileOp::kRename, 1, kDiskFull);
         return faulty.Rename("kudo.log", "KUDO.OLD");
       },
       {kDiskFull, "rename", "kudo.log", "/board/KUDO.LOG", ENOSPC, {}}},
      {"the base's again after an injected one", [&] { return faulty.Remove("DATA\\GONE"); },
       {kFileNotFound, "remove", "DATA\\GONE", "/board/DATA/GONE", ENOENT, {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const FileStatus status = c.run();
    EXPECT_EQ(status, c.expected.number);
    const FileFailure got = test::CauseOf(status);
    EXPECT_EQ(got.number, c.expected.number);
    EXPECT_EQ(got.operation, c.expected.operation);
    EXPECT_EQ(got.name, c.expected.name);
    EXPECT_EQ(got.hostPath, c.expected.hostPath);
    // The reason is compared whole, so a case with {} demands that none is given.
    EXPECT_EQ(got.reason, c.expected.reason);
    EXPECT_EQ(got.osError, c.expected.osError);
  }
  std::string path;
  // The file does not exist, yet its name resolves: the folder takes its stored spelling, the last
  // part stays as written.
  EXPECT_EQ(faulty.Resolve("data\\user.dat", &path), 0);
  EXPECT_EQ(path, "/board/DATA/user.dat");
}

}  // namespace
}  // namespace kudo
