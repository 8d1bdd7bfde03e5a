// The dry run's save folder against an account that plants links at it or
// below it, or second names (hard links) of root's files in it: root's dry
// run never writes through them, saves into no folder another account may
// write, and what it saves is never open to others, whatever the umask.

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "support/board_fixture.h"
#include "support/child_process.h"
#include "support/hard_link.h"
#include "support/test_accounts.h"
#include "support/test_env.h"

namespace kudo::test {
namespace {

namespace fs = std::filesystem;

mode_t ModeOf(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

class SaveFolderRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root: only root can give files to the test user";
    user = getpwnam(kTestUser);
    if (user == nullptr) GTEST_SKIP() << "no user " << kTestUser << " (.ci/run creates it)";
    kudo = KudoBinary();
    if (kudo.empty()) GTEST_SKIP() << "KUDO_BINARY is not set (CTest sets it)";
    ASSERT_EQ(chmod(top.path().c_str(), 0755), 0);
    // The test user runs a copy it can reach: the build folder may be
    // closed to it.
    fs::copy_file(kudo, top.File("kudo"));
    kudo = top.File("kudo");
    ASSERT_EQ(chmod(kudo.c_str(), 0755), 0);
    // A board that is root's alone, so a root run stays root.
    fs::create_directories(home + "/BULL");
    Board board;
    board.kudoCfg = std::vector<std::string>{
        "10", "Bytes", "0", "0", "0", "01-01-2000", "12-31-2099",
        "BULL\\KUDO.BUL", "BULL\\FAILED.TXT", "Y", "N", "NOTHING"};
    board.kudoDat = std::vector<ScoreSpec>{ScoreSpec{1, 50, 2, 0, 800}};
    WriteBoard(board, home);
    // Where others may make entries, as in /tmp; and folders that nothing
    // may appear in: root's own, and one the test user may write.
    fs::create_directories(shared);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    fs::create_directories(rootOnly);
    ASSERT_EQ(chmod(rootOnly.c_str(), 0700), 0);
    fs::create_directories(usersOwn);
    Give(usersOwn);
  }

  void Give(const std::string& path) {
    ASSERT_EQ(lchown(path.c_str(), user->pw_uid, user->pw_gid), 0) << path;
  }

  ProgramResult DryRun(const std::string& dir, bool asTestUser = false) {
    std::vector<std::string> argv{kudo, "--dry-run=" + dir};
    if (asTestUser) {
      const std::string setpriv = FindProgram("setpriv");
      argv.insert(argv.begin(), {setpriv, "--reuid=" + std::to_string(user->pw_uid),
                                 "--regid=" + std::to_string(user->pw_gid), "--clear-groups", "--"});
    }
    return RunProgram(argv, home, ProgramOptions{{"TZ=UTC"}, false, std::chrono::seconds(60)});
  }

  TempDir top;
  const passwd* user = nullptr;
  std::string kudo;
  const std::string home = top.File("board");
  const std::string shared = top.File("tmp");
  const std::string rootOnly = top.File("rootonly");
  const std::string usersOwn = top.File("users");
};

TEST_F(SaveFolderRunTest, AFolderThatIsALinkOrAnothersIsRefused) {
  struct Case {
    std::string description;
    bool link;  // else a real folder of the test user's
    std::string says;
  };
  const Case cases[] = {
      {"the test user's link to a root-only folder", true, "is a symbolic link"},
      {"a folder of the test user's", false, "belongs to " + std::string(kTestUser)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    const std::string dir = shared + "/preview";
    fs::remove_all(dir);
    if (c.link) {
      fs::create_symlink(rootOnly, dir);
    } else {
      fs::create_directories(dir);
    }
    Give(dir);
    const ProgramResult run = DryRun(dir);
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_EQ(KudoLines(run.err), 1) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_TRUE(fs::is_empty(rootOnly));
    if (!c.link) {
      EXPECT_TRUE(fs::is_empty(dir));
    }
  }
}

TEST_F(SaveFolderRunTest, ALinkBelowTheFolderIsNeverFollowed) {
  const std::string setpriv = FindProgram("setpriv");
  if (setpriv.empty()) GTEST_SKIP() << "no setpriv";
  // The test user's own dry run on its own board, into its own folder,
  // where it has put a link of its own at DATA.
  Give(home);
  for (const auto& entry : fs::recursive_directory_iterator(home)) Give(entry.path());
  const std::string dir = shared + "/preview";
  fs::create_directories(dir);
  Give(dir);
  fs::create_symlink(usersOwn, dir + "/DATA");
  Give(dir + "/DATA");
  const ProgramResult run = DryRun(dir, true);
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_EQ(KudoLines(run.err), 1) << run.err;
  EXPECT_NE(run.err.find(dir + "/DATA is a symbolic link"), std::string::npos) << run.err;
  EXPECT_TRUE(fs::is_empty(usersOwn));
}

// The test user gives a root-only script a second name in a folder of
// root's that it may write, as the log a dry run saves there: the run
// saves nothing, and the script keeps its bytes, its mode and its owner.
TEST_F(SaveFolderRunTest, AFolderAnotherAccountMayWriteIsRefusedStickyOrNot) {
  const std::string scripts = top.File("scripts");
  const std::string script = scripts + "/nightly.sh";
  fs::create_directories(scripts);
  const std::string precious = "#!/bin/sh\necho root's own job\n";
  WriteHostFile(script, precious);
  ASSERT_EQ(chmod(script.c_str(), 0700), 0);
  const group* both = getgrnam(kSharedGroup);
  struct Case {
    std::string description;
    mode_t mode;
    bool sharedGroup;  // root's folder, of the group that holds the test user
    std::string says;
  };
  const Case cases[] = {
      {"a sticky folder anyone may write", 01777, false, "may be written by anyone"},
      {"a folder anyone may write", 0777, false, "may be written by anyone"},
      {"a folder of a group that holds the test user", 0770, true,
       "may be written by the group " + std::string(kSharedGroup)},
  };
  user = getpwnam(kTestUser);  // the group lookup shares a buffer
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    if (c.sharedGroup && both == nullptr) continue;  // .ci/run creates the group
    const std::string dir = top.File("open");
    fs::remove_all(dir);
    fs::create_directories(dir);
    ASSERT_EQ(chown(dir.c_str(), 0, c.sharedGroup ? both->gr_gid : 0), 0);
    ASSERT_EQ(chmod(dir.c_str(), c.mode), 0);
    if (const std::string why = HardLinkAs(script, dir + "/KUDO.LOG", user->pw_uid, user->pw_gid); !why.empty()) {
      GTEST_SKIP() << "cannot make the test user's hard link: " << why;
    }
    const ProgramResult run = DryRun(dir);
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_EQ(KudoLines(run.err), 1) << run.err;
    EXPECT_NE(run.err.find(dir + " " + c.says), std::string::npos) << run.err;
    EXPECT_EQ(ReadHostFile(script), precious);
    struct stat st;
    ASSERT_EQ(lstat(script.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_nlink, 2u);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "only the link is there";
  }
}

// In a folder of root's alone, what an earlier dry run left is replaced by
// new files, never written through: a second name of a root-only file, or
// a link to it, there keeps that file as it was. A folder below it that
// another account owns is not used.
TEST_F(SaveFolderRunTest, EveryFileIsSavedNewAndNoFolderOfAnothersIsUsed) {
  const std::string dir = top.File("preview");
  fs::create_directories(dir + "/DATA");
  ASSERT_EQ(chmod(dir.c_str(), 0700), 0);
  const std::string precious = "root's own file";
  WriteHostFile(rootOnly + "/secret", precious);
  ASSERT_EQ(chmod((rootOnly + "/secret").c_str(), 0600), 0);
  fs::create_hard_link(rootOnly + "/secret", dir + "/DATA/KUDO.DAT");
  fs::create_hard_link(rootOnly + "/secret", dir + "/KUDO.LOG");
  fs::create_directories(dir + "/BULL");
  fs::create_symlink(rootOnly + "/secret", dir + "/BULL/KUDO.BUL");
  ProgramResult run = DryRun(dir);
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(ReadHostFile(rootOnly + "/secret"), precious);
  struct stat st;
  ASSERT_EQ(lstat((rootOnly + "/secret").c_str(), &st), 0);
  EXPECT_EQ(st.st_nlink, 1u) << "the earlier names are gone, not written through";
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_NE(ReadHostFile(dir + "/KUDO.LOG").find("KUDO"), std::string::npos);
  EXPECT_NE(ReadHostFile(dir + "/DATA/KUDO.DAT"), precious);
  EXPECT_FALSE(fs::is_symlink(fs::symlink_status(dir + "/BULL/KUDO.BUL")));
  EXPECT_NE(ReadHostFile(dir + "/BULL/KUDO.BUL").find("UserName"), std::string::npos);

  fs::remove_all(dir + "/BULL");
  fs::create_directories(dir + "/BULL");
  Give(dir + "/BULL");
  run = DryRun(dir);
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_EQ(KudoLines(run.err), 1) << run.err;
  EXPECT_NE(run.err.find(dir + "/BULL belongs to " + std::string(kTestUser)), std::string::npos) << run.err;
  EXPECT_TRUE(fs::is_empty(dir + "/BULL"));
}

TEST_F(SaveFolderRunTest, WhatIsSavedIsNeverOpenToOthersWhateverTheUmask) {
  const std::string dir = shared + "/new/preview";
  const mode_t old = umask(0);
  const ProgramResult run = DryRun(dir);
  umask(old);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(ModeOf(shared + "/new"), 0755u);
  EXPECT_EQ(ModeOf(dir), 0700u);
  EXPECT_EQ(ModeOf(dir + "/DATA"), 0755u);
  for (const char* file : {"KUDO.LOG", "DATA/KUDO.DAT", "BULL/KUDO.BUL"}) {
    EXPECT_EQ(ModeOf(dir + "/" + file), 0644u) << file;
  }
}

}  // namespace
}  // namespace kudo::test
