// The rule for symbolic links met on the way to a file, and what a refused
// link leaves in the file system's record.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/error_numbers.h"
#include "platform/files/folder_walk.h"
#include "platform/files/posix_file_system.h"
#include "support/test_env.h"
#include "support/file_cause.h"

namespace kudo {
namespace {

namespace fs = std::filesystem;
using test::HostFileExists;
using test::ReadHostFile;
using test::TempDir;
using test::WriteHostFile;

TEST(LinkRule, FollowsOnlyLinksThatGiveNobodyMoreThanTheirOwnerHas) {
  struct Case {
    uid_t user, linkOwner;
    std::optional<uid_t> targetOwner;
    bool followed;
  };
  const Case cases[] = {
      {1000, 1000, 0, true},              // the running user's own link
      {1000, 0, 2000, true},              // root's link
      {0, 1000, 1000, true},              // its owner owns the target
      {0, 1000, 0, false},                // another's link to root's file
      {1000, 2000, 1000, false},          // another's link to the user's file
      {0, 1000, std::nullopt, false},     // another's link to nothing: it would create
      {1000, 1000, std::nullopt, true},   // the user's own link to nothing
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MayFollowLink(c.user, c.linkOwner, c.targetOwner), c.followed)
        << "user " << c.user << ", link of " << c.linkOwner << ", target of "
        << (c.targetOwner ? std::to_string(*c.targetOwner) : "none");
  }
}

// Links of another account need root to make.
class ForeignLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "only root can give a link to another account";
    fs::create_directories(dir.File("board/DATA"));
    files = MakePosixFileSystem(dir.File("board"), DriveMap{});
    WriteHostFile(victim, "root's own");
  }

  void Link(const std::string& target, const std::string& at, uid_t owner) {
    fs::create_symlink(target, at);
    ASSERT_EQ(lchown(at.c_str(), owner, owner), 0);
  }

  static constexpr uid_t kOther = 43210;
  TempDir dir;
  const std::string victim = dir.File("victim");
  std::unique_ptr<FileSystem> files;
  std::unique_ptr<File> file;
};

TEST_F(ForeignLinkTest, ALinkToAnotherOwnersFileIsRefusedWithItsReason) {
  Link(victim, dir.File("board/FAILED.TXT"), kOther);
  const FileStatus status = files->Open("failed.txt", OpenMode::kOutput, &file);
  EXPECT_EQ(status, kPathFileAccessError);
  const FileFailure failure = test::CauseOf(status);
  EXPECT_EQ(failure.operation, "open");
  EXPECT_EQ(failure.name, "failed.txt");
  EXPECT_EQ(failure.hostPath, dir.File("board/FAILED.TXT"));
  EXPECT_EQ(failure.osError, EACCES);
  EXPECT_NE(failure.reason.find("symbolic link " + dir.File("board/FAILED.TXT")), std::string::npos)
      << failure.reason;
  EXPECT_NE(failure.reason.find("uid 43210"), std::string::npos) << failure.reason;
  // Run as root, the refusal says nothing of what lies behind the link.
  EXPECT_EQ(failure.reason.find(victim), std::string::npos) << failure.reason;
  EXPECT_EQ(failure.reason.find("belongs to root"), std::string::npos) << failure.reason;
  EXPECT_EQ(ReadHostFile(victim), "root's own");

  std::unique_ptr<Replacement> replacement;
  EXPECT_EQ(files->Replace("FAILED.TXT", "FAILED.TXT$", &replacement), kPathFileAccessError);
  EXPECT_EQ(ReadHostFile(victim), "root's own");
  EXPECT_FALSE(HostFileExists(dir.File("FAILED.TXT$")));
}

TEST_F(ForeignLinkTest, AFolderLinkOnTheWayIsRefusedToo) {
  fs::create_directories(dir.File("roots"));
  Link(dir.File("roots"), dir.File("board/DATA/MSGS"), kOther);
  const FileStatus status = files->Open("DATA\\MSGS\\GENERAL.DAT", OpenMode::kBinaryRead, &file);
  EXPECT_EQ(status, kPathFileAccessError);
  EXPECT_FALSE(HostFileExists(dir.File("roots/GENERAL.DAT")));
  EXPECT_NE(test::CauseOf(status).reason.find("symbolic link " + dir.File("board/DATA/MSGS")),
            std::string::npos);
}

TEST_F(ForeignLinkTest, ADanglingLinkOfAnotherIsNeverCreatedThrough) {
  Link(dir.File("made-by-root"), dir.File("board/DATA/USERFILE.DAT"), kOther);
  const FileStatus status = files->Open("DATA\\USERFILE.DAT", OpenMode::kBinaryRead, &file);
  EXPECT_EQ(status, kPathFileAccessError);
  EXPECT_FALSE(HostFileExists(dir.File("made-by-root")));
  EXPECT_EQ(test::CauseOf(status).reason.find("does not exist"), std::string::npos);

  // Root's own dangling link is followed: its missing target reads as
  // empty, and is not made.
  fs::remove(dir.File("board/DATA/USERFILE.DAT"));
  Link(dir.File("made-by-root"), dir.File("board/DATA/USERFILE.DAT"), 0);
  ASSERT_EQ(files->Open("DATA\\USERFILE.DAT", OpenMode::kBinaryRead, &file), 0);
  std::int64_t length = -1;
  EXPECT_EQ(file->Length(&length), 0);
  EXPECT_EQ(length, 0);
  EXPECT_FALSE(HostFileExists(dir.File("made-by-root")));
}

TEST_F(ForeignLinkTest, ALinkToItsOwnersFileIsFollowedThroughAChain) {
  const std::string theirs = dir.File("theirs");
  WriteHostFile(theirs, "theirs");
  ASSERT_EQ(chown(theirs.c_str(), kOther, kOther), 0);
  Link(theirs, dir.File("hop"), kOther);
  Link("../hop", dir.File("board/KUDO.BUL"), kOther);
  ASSERT_EQ(files->Open("KUDO.BUL", OpenMode::kOutput, &file), 0);
  ASSERT_EQ(file->WriteAt(0, "new", 3), 0);
  EXPECT_EQ(file->Close(), 0);
  EXPECT_EQ(ReadHostFile(theirs), "new");

  // A loop ends as the kernel ends one.
  Link("LOOP2", dir.File("board/LOOP1"), 0);
  Link("LOOP1", dir.File("board/LOOP2"), 0);
  const FileStatus loop = files->Open("LOOP1", OpenMode::kTextRead, &file);
  EXPECT_EQ(loop, kPathFileAccessError);
  EXPECT_EQ(test::CauseOf(loop).osError, ELOOP);
}

}  // namespace
}  // namespace kudo
