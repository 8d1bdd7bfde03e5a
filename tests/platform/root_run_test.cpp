// Whole runs of the built program started as root, on boards whose folders
// belong to the ordinary test user: the run works with the board owner's
// rights, and no link that account plants makes root write anywhere else.

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "support/child_process.h"
#include "support/board_fixture.h"
#include "support/test_env.h"

namespace kudo::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPrecious = "a root-owned file outside the board";

// A board in a scratch folder, and the built program run on it.
class BoardRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* binary = std::getenv("KUDO_BINARY");
    if (binary == nullptr) GTEST_SKIP() << "KUDO_BINARY is not set (CTest sets it)";
    kudo = binary;
    ASSERT_EQ(chmod(top.path().c_str(), 0755), 0);
    home = top.File("board");
    outside = top.File("outside");
    fs::create_directories(outside);
  }

  // A board in the running part of a contest (whatever today's date), its
  // outputs in BULL, with a score file and a bulletin from an earlier day.
  Board MakeBoard() const {
    Board board;
    board.kudoCfg = std::vector<std::string>{
        "10", "Bytes", "0", "0", "0", "01-01-2000", "12-31-2099",
        "BULL\\KUDO.BUL", "BULL\\FAILED.TXT", "Y", "N", "NOTHING"};
    // The stored ALP is stale: the run writes the score file anew.
    board.kudoDat = std::vector<ScoreSpec>{ScoreSpec{1, 50, 2, 0, 800}};
    return board;
  }

  void Write(const Board& board) {
    fs::create_directories(home + "/BULL");
    WriteBoard(board, home);
    WriteHostFile(home + "/BULL/KUDO.BUL", "old standings");
    oldScores = ReadHostFile(home + "/DATA/KUDO.DAT");
  }

  // A link at `name` (relative to the board) to `target`, owned by `owner`.
  void PlantLink(const std::string& name, const std::string& target, uid_t owner, gid_t group) {
    const std::string path = home + "/" + name;
    fs::remove(path);
    fs::create_symlink(target, path);
    ASSERT_EQ(lchown(path.c_str(), owner, group), 0);
  }

  ProgramResult RunKudo() { return RunProgram({kudo}, home, {"TZ=UTC"}); }

  bool IsNewBulletin(const std::string& path) {
    return ReadHostFile(path).find("UserName") != std::string::npos;
  }

  TempDir top;
  std::string kudo, home, outside, oldScores;
};

class RootRunTest : public BoardRunTest {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root: only root can give files to the test user";
    user = getpwnam(kTestUser);
    if (user == nullptr) GTEST_SKIP() << "no user " << kTestUser << " (.ci/run creates it)";
    BoardRunTest::SetUp();
    if (IsSkipped()) return;
    victim = outside + "/victim";
    WriteHostFile(victim, kPrecious);
    ASSERT_EQ(chmod(victim.c_str(), 0600), 0);
  }

  // Gives `path` (not following a link) to the test user.
  void GiveToUser(const std::string& path) {
    ASSERT_EQ(lchown(path.c_str(), user->pw_uid, user->pw_gid), 0) << path;
  }
  void GiveTreeToUser(const std::string& folder) {
    GiveToUser(folder);
    for (const auto& entry : fs::recursive_directory_iterator(folder)) GiveToUser(entry.path());
  }

  const passwd* user = nullptr;
  std::string victim;
};

TEST_F(RootRunTest, WorksWithTheRightsOfTheBoardsOwner) {
  Write(MakeBoard());
  GiveTreeToUser(home);
  const ProgramResult run = RunKudo();
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  for (const char* name : {"KUDO.LOG", "DATA/KUDO.DAT", "BULL/KUDO.BUL", "BULL/FAILED.TXT"}) {
    struct stat st;
    ASSERT_EQ(lstat((home + "/" + name).c_str(), &st), 0) << name;
    EXPECT_EQ(st.st_uid, user->pw_uid) << name;
    EXPECT_EQ(st.st_gid, user->pw_gid) << name;
  }
  EXPECT_TRUE(IsNewBulletin(home + "/BULL/KUDO.BUL"));
}

TEST_F(RootRunTest, ASettingNamingARootOwnedFileLeavesItUnchanged) {
  for (const std::size_t line : {7u, 8u}) {  // the bulletin, the failed ratio info file
    SCOPED_TRACE(line + 1);
    Board board = MakeBoard();
    (*board.kudoCfg)[line] = victim;
    ASSERT_EQ(chmod(victim.c_str(), 0644), 0);
    fs::remove_all(home);
    Write(board);
    GiveTreeToUser(home);
    const ProgramResult run = RunKudo();
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_EQ(ReadHostFile(victim), kPrecious);
    EXPECT_EQ(ReadHostFile(home + "/DATA/KUDO.DAT"), oldScores);
  }
}

TEST_F(RootRunTest, StopsHavingTouchedNothingWhenTheRightsCannotBeTaken) {
  const std::string setpriv = FindProgram("setpriv");
  if (setpriv.empty()) GTEST_SKIP() << "no setpriv";
  Write(MakeBoard());
  GiveTreeToUser(home);
  // Root without the capabilities to change its IDs.
  const ProgramResult run =
      RunProgram({setpriv, "--inh-caps=-all", "--bounding-set=-all", "--", kudo}, home, {"TZ=UTC"});
  if (run.err.rfind("setpriv:", 0) == 0) GTEST_SKIP() << "setpriv cannot drop capabilities here: " << run.err;
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_NE(run.err.find("kudo: cannot take the rights of " + std::string(kTestUser)), std::string::npos)
      << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_FALSE(HostFileExists(home + "/KUDO.LOG"));
  EXPECT_EQ(ReadHostFile(home + "/BULL/KUDO.BUL"), "old standings");
}

// The home folder is root's, so the run stays root; the folders the run
// writes in belong to the test user, who plants a link to a root-owned file.
TEST_F(RootRunTest, LinksPlantedByTheBoardsAccountNeverLeadRootElsewhere) {
  struct Case {
    std::string name;
    bool temporary;  // a scratch name: the run completes, the link is gone
  };
  const Case cases[] = {
      {"BULL/KUDO.BUL$", true},
      {"DATA/KUDO.TMP", true},
      {"DATA/KUDO.DA$", true},  // the scratch file of KUDO.DAY
      {"BULL/FAILED.TXT", false},
      {"BULL/KUDO.BUL", false},
      {"DATA/KUDO.DAT", false},
      {"MSGS/GENERAL.DAT", false},  // a missing message file is created empty
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(home);
    Write(MakeBoard());
    fs::create_directories(home + "/MSGS");
    fs::remove(home + "/MSGS/GENERAL.DAT");
    for (const char* folder : {"DATA", "BULL", "MSGS"}) GiveTreeToUser(home + "/" + folder);
    PlantLink(c.name, victim, user->pw_uid, user->pw_gid);

    const ProgramResult run = RunKudo();
    EXPECT_EQ(ReadHostFile(victim), kPrecious);
    struct stat st;
    ASSERT_EQ(stat(victim.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    if (c.temporary) {
      EXPECT_EQ(run.status, 0) << run.out << run.err;
      EXPECT_FALSE(fs::is_symlink(fs::symlink_status(home + "/" + c.name)));
      EXPECT_FALSE(HostFileExists(home + "/" + c.name));
      EXPECT_TRUE(IsNewBulletin(home + "/BULL/KUDO.BUL"));
      EXPECT_NE(ReadHostFile(home + "/DATA/KUDO.DAT"), oldScores);
    } else {
      EXPECT_EQ(run.status, 1) << run.out << run.err;
      // The cause names the refused link.
      EXPECT_NE(run.err.find("refused to follow the symbolic link " + home + "/" + c.name), std::string::npos)
          << run.err;
      EXPECT_TRUE(fs::is_symlink(fs::symlink_status(home + "/" + c.name)));
      if (c.name != "BULL/KUDO.BUL") {
        EXPECT_EQ(ReadHostFile(home + "/BULL/KUDO.BUL"), "old standings");
      }
      if (c.name != "DATA/KUDO.DAT") {
        EXPECT_EQ(ReadHostFile(home + "/DATA/KUDO.DAT"), oldScores);
      }
    }
  }
}

TEST_F(RootRunTest, TheSysopsOwnLinkAtTheBulletinStillLeadsToItsTarget) {
  struct Case {
    std::string description;
    bool boardOfTheUser;  // else root's, and the run stays root
    bool linkOfTheUser;   // else root's
  };
  const Case cases[] = {
      {"root's link, run as root", false, false},
      {"root's link, run as the board's owner", true, false},
      {"the board owner's link, run as the board's owner", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    fs::remove_all(home);
    Write(MakeBoard());
    const std::string shown = outside + "/shown";
    fs::remove_all(shown);
    fs::create_directories(shown);
    WriteHostFile(shown + "/KUDO.BUL", "old standings");
    if (c.boardOfTheUser) {
      GiveTreeToUser(home);
      GiveTreeToUser(shown);
    }
    const uid_t owner = c.linkOfTheUser ? user->pw_uid : 0;
    const gid_t group = c.linkOfTheUser ? user->pw_gid : 0;
    PlantLink("BULL/KUDO.BUL", shown + "/KUDO.BUL", owner, group);

    const ProgramResult run = RunKudo();
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(home + "/BULL/KUDO.BUL")));
    EXPECT_TRUE(IsNewBulletin(shown + "/KUDO.BUL"));
    EXPECT_FALSE(HostFileExists(shown + "/KUDO.BUL$"));
  }
}

// Needs an ordinary user: root writes into any folder.
class PermissionRunTest : public BoardRunTest {
 protected:
  void SetUp() override {
    if (geteuid() == 0) {
      GTEST_SKIP() << "root bypasses file permissions; TestUserRun runs this as an ordinary user";
    }
    BoardRunTest::SetUp();
  }
};

TEST_F(PermissionRunTest, ABulletinInAFolderThatMayNotBeWrittenIsWrittenInPlace) {
  Board board = MakeBoard();
  (*board.kudoCfg)[8] = "FAILED.TXT";  // the failed ratio info file is created anew
  Write(board);
  ASSERT_EQ(chmod((home + "/BULL").c_str(), 0555), 0);
  const ProgramResult run = RunKudo();
  ASSERT_EQ(chmod((home + "/BULL").c_str(), 0755), 0);
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_TRUE(IsNewBulletin(home + "/BULL/KUDO.BUL"));
  EXPECT_FALSE(HostFileExists(home + "/BULL/KUDO.BUL$"));
}

}  // namespace
}  // namespace kudo::test
