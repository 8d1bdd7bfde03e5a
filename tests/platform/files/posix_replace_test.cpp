// Whole-file replacements on the real file system: what stays of the old
// file (mode, owner, links) and where the new bytes go.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "platform/error_numbers.h"
#include "platform/files/posix_file_system.h"
#include "support/file_cause.h"
#include "support/test_env.h"

namespace kudo {
namespace {

using test::HostFileExists;
using test::ReadHostFile;
using test::TempDir;
using test::WriteHostFile;

// Uses lstat, so a symbolic link is described itself and not what it points to. EXPECT is used
// since a function that returns a value cannot contain ASSERT; on failure the caller gets a zeroed
// struct.
struct stat Stat(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st;
}

// Sets the umask for the scope of a test.
class ScopedUmask {
 public:
  // umask sets the new mask and returns the previous one in a single call, which the destructor
  // puts back even when an ASSERT leaves the test early.
  explicit ScopedUmask(mode_t mask) : old_(umask(mask)) {}
  ~ScopedUmask() { umask(old_); }

 private:
  mode_t old_;
};

class PosixReplaceTest : public ::testing::Test {
 protected:
  PosixReplaceTest() : files(MakePosixFileSystem(dir.path(), DriveMap{})) {}

  // Replaces `name` with `bytes` through `temporaryName`.
  FileStatus ReplaceWith(const std::string& name, const std::string& temporaryName, std::string_view bytes) {
    // An early return destroys the replacement uncommitted, so a failed write leaves the old file
    // as it was.
    std::unique_ptr<Replacement> replacement;
    if (const FileStatus rc = files->Replace(name, temporaryName, &replacement)) return rc;
    if (const FileStatus rc = replacement->WriteAt(0, bytes.data(), bytes.size())) return rc;
    return replacement->Commit();
  }

  // Declared before `files` because the constructor needs its path, and so also removed after it.
  TempDir dir;
  std::unique_ptr<FileSystem> files;
};

// MayWrite foretells the way Replace takes: in place for a file with a
// second name, through a scratch file for a plain file, a missing one, and
// the file a symbolic link leads to.
TEST_F(PosixReplaceTest, MayWriteForetellsWhetherAReplacementWritesInPlace) {
  WriteHostFile(dir.File("PLAIN.TXT"), "plain");
  WriteHostFile(dir.File("LINKED.TXT"), "linked");
  // A hard link gives the one file two names. Renaming a new file over LINKED.TXT would leave
  // SECOND.TXT with the old bytes, which is why this case is written in place.
  ASSERT_EQ(link(dir.File("LINKED.TXT").c_str(), dir.File("SECOND.TXT").c_str()), 0);
  ASSERT_EQ(symlink("PLAIN.TXT", dir.File("VIA.TXT").c_str()), 0);
  const struct {
    const char* name;
    bool inPlace;
  } cases[] = {{"PLAIN.TXT", false}, {"LINKED.TXT", true}, {"VIA.TXT", false}, {"NEW.TXT", false}};
  for (const auto& c : cases) {
    EXPECT_EQ(files->MayWrite(c.name).inPlace, c.inPlace) << c.name;
    std::unique_ptr<Replacement> replacement;
    ASSERT_EQ(files->Replace(c.name, "SCRATCH.$$$", &replacement), 0) << c.name;
    EXPECT_EQ(replacement->WritesInPlace(), c.inPlace) << c.name;
    // Closing without a commit gives up the replacement, so the next case can use the same scratch
    // name and finds the files as they were set up.
    EXPECT_EQ(replacement->Close(), 0);
  }
}

TEST_F(PosixReplaceTest, KeepsThePermissionBitsWhateverTheUmask) {
  // Under this mask a newly created file gets at most 0600, so the 0640 expected below can only
  // come from copying the old file's bits onto the new one.
  ScopedUmask mask(077);
  WriteHostFile(dir.File("KUDO.BUL"), "old standings");
  ASSERT_EQ(chmod(dir.File("KUDO.BUL").c_str(), 0640), 0);
  ASSERT_EQ(ReplaceWith("KUDO.BUL", "KUDO.BUL$", "new standings"), 0);
  EXPECT_EQ(ReadHostFile(dir.File("KUDO.BUL")), "new standings");
  EXPECT_EQ(Stat(dir.File("KUDO.BUL")).st_mode & 07777, 0640u);
  EXPECT_FALSE(HostFileExists(dir.File("KUDO.BUL$")));
}

TEST_F(PosixReplaceTest, KeepsOwnerAndGroupAsRoot) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may give a file another owner";
  WriteHostFile(dir.File("DATA/KUDO.DAT"), "old scores");
  // The numbers need no accounts behind them; root may set any owner and group.
  ASSERT_EQ(chown(dir.File("DATA/KUDO.DAT").c_str(), 4321, 5432), 0);
  ASSERT_EQ(chmod(dir.File("DATA/KUDO.DAT").c_str(), 0604), 0);
  ASSERT_EQ(ReplaceWith("DATA\\KUDO.DAT", "DATA\\KUDO.TMP", "new scores"), 0);
  const struct stat st = Stat(dir.File("DATA/KUDO.DAT"));
  EXPECT_EQ(st.st_uid, 4321u);
  EXPECT_EQ(st.st_gid, 5432u);
  EXPECT_EQ(st.st_mode & 07777, 0604u);
  EXPECT_EQ(ReadHostFile(dir.File("DATA/KUDO.DAT")), "new scores");
}

TEST_F(PosixReplaceTest, ANewFileIsNeverWritableByOthers) {
  for (const mode_t mask : {mode_t{0}, mode_t{022}, mode_t{077}}) {
    ScopedUmask scoped(mask);
    // Each mask gets a name of its own, since a file that already existed would hand on its old
    // mode. The expected modes are 0664 for mask 0, 0644 for 022 and 0600 for 077.
    const std::string name = "NEW" + std::to_string(mask) + ".BUL";
    ASSERT_EQ(ReplaceWith(name, name + "$", "standings"), 0);
    EXPECT_EQ(Stat(dir.File(name)).st_mode & 07777, 0664u & ~mask) << "umask " << mask;
  }
}

TEST_F(PosixReplaceTest, ASymlinkedFileKeepsItsLinkAndItsTargetGetsTheNewBytes) {
  // `name` and `temporaryName` are the DOS names passed to Replace, `linkPath` is the same file's
  // host path, and `scratchInTarget` is the scratch name expected inside `display`.
  struct Case {
    std::string name, temporaryName, linkPath, scratchInTarget;
  };
  const Case cases[] = {
      {"KUDO.BUL", "KUDO.BUL$", "KUDO.BUL", "KUDO.BUL$"},
      {"DATA\\KUDO.DAT", "DATA\\KUDO.TMP", "DATA/KUDO.DAT", "KUDO.TMP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Takes the part after the last backslash: DATA\KUDO.DAT becomes KUDO.DAT. When there is none,
    // rfind gives npos, adding 1 wraps it to 0, and the whole name is kept.
    const std::string target = dir.File("display/" + c.name.substr(c.name.rfind('\\') + 1) + ".real");
    WriteHostFile(target, "old bytes");
    std::filesystem::create_directories(std::filesystem::path(dir.File(c.linkPath)).parent_path());
    std::filesystem::create_symlink(target, dir.File(c.linkPath));

    std::unique_ptr<Replacement> replacement;
    ASSERT_EQ(files->Replace(c.name, c.temporaryName, &replacement), 0);
    // The scratch file is made in the target's folder, so that it can be
    // renamed over the target.
    EXPECT_TRUE(HostFileExists(dir.File("display/" + c.scratchInTarget)));
    ASSERT_EQ(replacement->WriteAt(0, "new bytes", 9), 0);
    ASSERT_EQ(replacement->Commit(), 0);

    // A rename over the link's own name would have put a regular file there and left the target
    // with its old bytes.
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File(c.linkPath)));
    EXPECT_EQ(std::filesystem::read_symlink(dir.File(c.linkPath)), target);
    EXPECT_EQ(ReadHostFile(target), "new bytes");
    EXPECT_FALSE(HostFileExists(dir.File("display/" + c.scratchInTarget)));
  }
}

TEST_F(PosixReplaceTest, AHardLinkedFileIsWrittenInPlaceUnderEveryName) {
  WriteHostFile(dir.File("menu1/KUDO.BUL"), "old standings, longer than the new ones");
  std::filesystem::create_directories(dir.File("menu2"));
  std::filesystem::create_hard_link(dir.File("menu1/KUDO.BUL"), dir.File("menu2/KUDO.BUL"));
  // The inode number shows whether this is still the same file: writing in place keeps it, while
  // renaming another file over the name would change it.
  const ino_t inode = Stat(dir.File("menu1/KUDO.BUL")).st_ino;

  std::unique_ptr<Replacement> replacement;
  ASSERT_EQ(files->Replace("MENU1\\KUDO.BUL", "MENU1\\KUDO.BUL$", &replacement), 0);
  // No scratch file appears, so the bytes below go straight into the shared file.
  EXPECT_FALSE(HostFileExists(dir.File("menu1/KUDO.BUL$")));
  ASSERT_EQ(replacement->WriteAt(0, "new", 3), 0);
  ASSERT_EQ(replacement->WriteAt(3, " standings", 10), 0);
  std::int64_t length = -1;
  EXPECT_EQ(replacement->Length(&length), 0);
  // 3 bytes and then 10 make 13. The old text was longer, so this also shows that nothing of its
  // tail is left.
  EXPECT_EQ(length, 13);
  ASSERT_EQ(replacement->Commit(), 0);

  for (const char* name : {"menu1/KUDO.BUL", "menu2/KUDO.BUL"}) {
    EXPECT_EQ(ReadHostFile(dir.File(name)), "new standings") << name;
    EXPECT_EQ(Stat(dir.File(name)).st_ino, inode) << name;
  }
}

TEST_F(PosixReplaceTest, ADeviceIsWrittenAsItIsNeverRenamedOver) {
  struct stat before;
  // Some environments have no /dev/null or a regular file in its place; the test needs the real
  // character device.
  if (stat("/dev/null", &before) != 0 || !S_ISCHR(before.st_mode)) GTEST_SKIP() << "no /dev/null";
  std::filesystem::create_symlink("/dev/null", dir.File("KUDO.BUL"));
  ASSERT_EQ(ReplaceWith("KUDO.BUL", "KUDO.BUL$", "new standings"), 0);
  struct stat after;
  ASSERT_EQ(stat("/dev/null", &after), 0);
  // Replacing the device by a rename would leave a regular file under its name, with another inode
  // number. Run as root, that would damage the host itself.
  EXPECT_TRUE(S_ISCHR(after.st_mode));
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_FALSE(HostFileExists("/dev/KUDO.BUL$"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("KUDO.BUL")));
}

TEST_F(PosixReplaceTest, ALeftoverScratchEntryIsRemovedAsAnEntry) {
  const std::string victim = dir.File("elsewhere/victim");
  WriteHostFile(victim, "not to be touched");
  WriteHostFile(dir.File("DATA/KUDO.DAT"), "old");
  // First the leftover is a regular file, which must not stop the new replacement from using the
  // name.
  WriteHostFile(dir.File("DATA/KUDO.TMP"), "a crashed run's scratch file");
  ASSERT_EQ(ReplaceWith("DATA\\KUDO.DAT", "DATA\\KUDO.TMP", "new"), 0);
  EXPECT_EQ(ReadHostFile(dir.File("DATA/KUDO.DAT")), "new");

  // Now the leftover is a link to a file elsewhere. Opening the scratch name through it would put
  // the new bytes into `victim`, so the link has to be removed and a fresh file made.
  std::filesystem::create_symlink(victim, dir.File("DATA/KUDO.TMP"));
  ASSERT_EQ(ReplaceWith("DATA\\KUDO.DAT", "DATA\\KUDO.TMP", "newer"), 0);
  EXPECT_EQ(ReadHostFile(dir.File("DATA/KUDO.DAT")), "newer");
  // Had the link been kept and renamed into place, KUDO.DAT itself would now be a link to
  // `victim`.
  EXPECT_FALSE(std::filesystem::is_symlink(dir.File("DATA/KUDO.DAT")));
  EXPECT_EQ(ReadHostFile(victim), "not to be touched");
  EXPECT_FALSE(HostFileExists(dir.File("DATA/KUDO.TMP")));
}

TEST_F(PosixReplaceTest, AReplacementClosedUncommittedLeavesTheOldFile) {
  WriteHostFile(dir.File("KUDO.BUL"), "old");
  std::unique_ptr<Replacement> replacement;
  ASSERT_EQ(files->Replace("KUDO.BUL", "KUDO.BUL$", &replacement), 0);
  ASSERT_EQ(replacement->WriteAt(0, "half", 4), 0);
  // Destroying the replacement has the effect of closing it uncommitted: the half-written scratch
  // file goes and the old file was never touched.
  replacement.reset();
  EXPECT_EQ(ReadHostFile(dir.File("KUDO.BUL")), "old");
  EXPECT_FALSE(HostFileExists(dir.File("KUDO.BUL$")));
}

// A replacement used after its commit or its close answers as a closed
// file does (error 52), whichever way it puts the file in place.
TEST_F(PosixReplaceTest, AReplacementUsedAfterItsEndAnswersBadFileNumber) {
  WriteHostFile(dir.File("LINKED.BUL"), "old");
  // The second name makes LINKED.BUL a file that is written in place, while KUDO.BUL goes through
  // a scratch file, so both ways are covered.
  std::filesystem::create_hard_link(dir.File("LINKED.BUL"), dir.File("OTHER.BUL"));
  for (const char* name : {"KUDO.BUL", "LINKED.BUL"}) {
    for (const bool commit : {true, false}) {
      SCOPED_TRACE(std::string(name) + (commit ? " committed" : " closed"));
      std::unique_ptr<Replacement> r;
      ASSERT_EQ(files->Replace(name, std::string(name) + "$", &r), 0);
      EXPECT_EQ(r->WritesInPlace(), std::string(name) == "LINKED.BUL");
      ASSERT_EQ(r->WriteAt(0, "new", 3), 0);
      ASSERT_EQ(commit ? r->Commit() : r->Close(), 0);
      char byte = 0;
      // Starts at a value other than 0 to show that a refused read still sets the count to 0.
      std::size_t got = 7;
      std::int64_t length = 0;
      EXPECT_EQ(r->WriteAt(0, "x", 1), kBadFileNameOrNumber);
      EXPECT_EQ(r->ReadAt(0, &byte, 1, &got), kBadFileNameOrNumber);
      EXPECT_EQ(got, 0u);
      EXPECT_EQ(r->Length(&length), kBadFileNameOrNumber);
      EXPECT_EQ(r->Sync(), kBadFileNameOrNumber);
      EXPECT_EQ(r->Commit(), kBadFileNameOrNumber);
      // Close is the exception: after a commit or an earlier close it may be called again and
      // reports no error.
      EXPECT_EQ(r->Close(), kNoError);
    }
  }
}

TEST_F(PosixReplaceTest, AFolderInPlaceOfTheFileIsAnAccessError) {
  std::filesystem::create_directories(dir.File("KUDO.BUL"));
  std::unique_ptr<Replacement> replacement;
  const FileStatus status = files->Replace("KUDO.BUL", "KUDO.BUL$", &replacement);
  EXPECT_EQ(status, kPathFileAccessError);
  // The DOS number alone is shared with refused permissions; EISDIR in the cause tells that a
  // folder stood in the way.
  EXPECT_EQ(test::CauseOf(status).osError, EISDIR);
  EXPECT_EQ(files->Replace("NOPE\\KUDO.BUL", "NOPE\\KUDO.BUL$", &replacement), kPathNotFound);
}

// Needs an ordinary user: root writes into any folder.
class PermissionReplaceTest : public PosixReplaceTest {
 protected:
  void SetUp() override {
    if (geteuid() == 0) {
      GTEST_SKIP() << "root bypasses file permissions; TestUserRun runs this as an ordinary user";
    }
  }
};

TEST_F(PermissionReplaceTest, KeepsModeAndAGroupTheUserIsIn) {
  gid_t groups[64];
  const int n = getgroups(64, groups);
  // Looks for a group other than the effective one. getgroups returns -1 on failure, for instance
  // with more than 64 groups, and max turns that into an empty range, which ends in the skip
  // below.
  const gid_t* other = std::find_if(groups, groups + std::max(n, 0), [](gid_t g) { return g != getegid(); });
  if (other == groups + std::max(n, 0)) GTEST_SKIP() << "this user is in no group but its own";
  ScopedUmask mask(077);
  WriteHostFile(dir.File("KUDO.BUL"), "old standings");
  // An owner of -1 means leave the owner alone. An ordinary user may pass a file of its own only
  // to a group it belongs to.
  ASSERT_EQ(chown(dir.File("KUDO.BUL").c_str(), static_cast<uid_t>(-1), *other), 0);
  ASSERT_EQ(chmod(dir.File("KUDO.BUL").c_str(), 0640), 0);
  ASSERT_EQ(ReplaceWith("KUDO.BUL", "KUDO.BUL$", "new standings"), 0);
  const struct stat st = Stat(dir.File("KUDO.BUL"));
  EXPECT_EQ(st.st_gid, *other);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(ReadHostFile(dir.File("KUDO.BUL")), "new standings");
}

TEST_F(PermissionReplaceTest, AFolderThatMayNotBeWrittenGetsTheFileWrittenInPlace) {
  WriteHostFile(dir.File("shown/KUDO.BUL"), "old standings, the longer text");
  // With 0555 no entry can be added or renamed in the folder, which rules out a scratch file, but
  // the existing file can still be opened for writing.
  ASSERT_EQ(chmod(dir.File("shown").c_str(), 0555), 0);
  const int rc = ReplaceWith("SHOWN\\KUDO.BUL", "SHOWN\\KUDO.BUL$", "new standings");
  EXPECT_EQ(rc, 0);
  // The old text is longer, so this exact match also shows that the file was cut to the new
  // length.
  EXPECT_EQ(ReadHostFile(dir.File("shown/KUDO.BUL")), "new standings");

  // A file that is missing cannot be made there at all.
  std::unique_ptr<Replacement> replacement;
  const FileStatus status = files->Replace("SHOWN\\NEW.BUL", "SHOWN\\NEW.BUL$", &replacement);
  EXPECT_EQ(status, kPathFileAccessError);
  const FileFailure failure = test::CauseOf(status);
  EXPECT_EQ(failure.operation, "create");
  // The cause names the scratch file, because making it is the step that failed; NEW.BUL itself
  // does not exist to be written in place.
  EXPECT_EQ(failure.name, "SHOWN\\NEW.BUL$");
  EXPECT_EQ(failure.hostPath, dir.File("shown/NEW.BUL$"));
  EXPECT_EQ(failure.osError, EACCES);
  // Makes the folder writable again so that its contents can be deleted afterwards.
  ASSERT_EQ(chmod(dir.File("shown").c_str(), 0755), 0);
}

TEST_F(PermissionReplaceTest, AReadOnlyFileInAReadOnlyFolderStaysAsItIs) {
  WriteHostFile(dir.File("shown/KUDO.BUL"), "old");
  // Closes both ways: the folder refuses a scratch file and the file refuses writing in place. The
  // status then names the scratch file, as it does for a missing file.
  ASSERT_EQ(chmod(dir.File("shown/KUDO.BUL").c_str(), 0444), 0);
  ASSERT_EQ(chmod(dir.File("shown").c_str(), 0555), 0);
  const FileStatus status = ReplaceWith("SHOWN\\KUDO.BUL", "SHOWN\\KUDO.BUL$", "new");
  EXPECT_EQ(status, kPathFileAccessError);
  EXPECT_EQ(test::CauseOf(status).name, "SHOWN\\KUDO.BUL$");
  EXPECT_EQ(ReadHostFile(dir.File("shown/KUDO.BUL")), "old");
  ASSERT_EQ(chmod(dir.File("shown").c_str(), 0755), 0);
}

}  // namespace
}  // namespace kudo
