// Whole runs of the built program started as root, on boards whose folders
// belong to the ordinary test user: the run works with the board owner's
// rights, and no link that account plants makes root write anywhere else.

#include <gtest/gtest.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>

#include "support/child_process.h"
#include "support/test_accounts.h"
#include "support/tree_snapshot.h"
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
  // Its groups are the first change of rights: the switch stops there.
  EXPECT_EQ(run.err, "kudo: Error 70: Permission denied: cannot take the rights of " + std::string(kTestUser) +
                         " (uid " + std::to_string(user->pw_uid) + "), the owner of the board's folder " + home +
                         " (its groups): Operation not permitted\n");
  EXPECT_EQ(run.out, "");
  EXPECT_FALSE(HostFileExists(home + "/KUDO.LOG"));
  EXPECT_EQ(ReadHostFile(home + "/BULL/KUDO.BUL"), "old standings");
}

// The board is root's alone, so the run stays root; a link there that
// belongs to the test user leads to a root-owned file.
TEST_F(RootRunTest, LinksOfAnotherAccountNeverLeadRootElsewhere) {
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
      {"MSGS/GENERAL.DAT", false},  // a missing message file is opened through it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(home);
    Write(MakeBoard());
    fs::create_directories(home + "/MSGS");
    fs::remove(home + "/MSGS/GENERAL.DAT");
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

// A board whose message file or user file is missing runs as with an
// empty one, and the file is not made: in a run as root on root's board,
// one started as root on the account's board, and the account's own run.
TEST_F(RootRunTest, AMissingMessageFileOrUserFileIsReadAsEmptyAndNotCreated) {
  const std::string setpriv = FindProgram("setpriv");
  const std::string copied = outside + "/kudo";  // within the test user's reach
  fs::copy_file(kudo, copied);
  ASSERT_EQ(chmod(copied.c_str(), 0755), 0);
  struct Case {
    const char* description;
    bool usersBoard;
    bool asTheUser;  // started by the account itself, else by root
  };
  const Case cases[] = {
      {"root's run on root's board", false, false},
      {"root's run on the account's board", true, false},
      {"the account's own run", true, true},
  };
  for (const Case& c : cases) {
    for (const char* file : {"MSGS/GENERAL.DAT", "DATA/USERFILE.DAT"}) {
      SCOPED_TRACE(std::string(c.description) + ", " + file);
      if (c.asTheUser && setpriv.empty()) GTEST_SKIP() << "no setpriv";
      Board board = MakeBoard();
      if (file == std::string("DATA/USERFILE.DAT")) board.kudoDat.reset();  // no users to carry
      fs::remove_all(home);
      Write(board);
      fs::create_directories(home + "/MSGS");
      fs::remove(home + "/" + file);
      if (c.usersBoard) GiveTreeToUser(home);
      std::vector<std::string> command = {copied};
      if (c.asTheUser) {
        command.insert(command.begin(), {setpriv, "--reuid=" + std::to_string(user->pw_uid),
                                         "--regid=" + std::to_string(user->pw_gid), "--clear-groups", "--"});
      }
      const ProgramResult run = RunProgram(command, home, {"TZ=UTC"});
      EXPECT_EQ(run.status, 0) << run.out << run.err;
      EXPECT_EQ(run.err, "");
      EXPECT_FALSE(fs::exists(fs::symlink_status(home + "/" + file))) << "made by the run";
      EXPECT_TRUE(IsNewBulletin(home + "/BULL/KUDO.BUL"));
    }
  }
}

// A message folder that leads to "/" (a damaged SYSPATHS.CFG, a field of
// blanks): the database's missing message file is not made there.
TEST_F(RootRunTest, AMessageFolderThatLeadsToTheRootFolderGetsNoFileMadeThere) {
  Board board = MakeBoard();
  board.messagePathField = "";  // "\": the root of the current drive, "/"
  char name[9];
  std::snprintf(name, sizeof name, "KT%06X", static_cast<unsigned>(getpid()) & 0xFFFFFFu);
  board.databases = {DatabaseSpec{name, "Nowhere", 'A'}};
  Write(board);
  const std::string strayFile = std::string("/") + name + ".DAT";
  ASSERT_FALSE(fs::exists(strayFile));
  const ProgramResult run = RunKudo();
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("No Msgs"), std::string::npos) << run.out;
  EXPECT_FALSE(fs::exists(fs::symlink_status(strayFile))) << strayFile << " was made";
  fs::remove(strayFile);
}

// Boards that another account can change, run from root's crontab: each
// is refused before anything is created, written or emptied, with one line
// on standard error that names the file at fault and the reason.
class RootRefusalTest : public RootRunTest {
 protected:
  void SetUp() override {
    RootRunTest::SetUp();
    if (IsSkipped()) return;
    const passwd* other = getpwnam(kSecondTestUser);
    const group* both = getgrnam(kSharedGroup);
    if (other == nullptr || both == nullptr) {
      GTEST_SKIP() << "no user " << kSecondTestUser << " or group " << kSharedGroup << " (.ci/run creates them)";
    }
    second = *other;
    sharedGroup = both->gr_gid;
    user = getpwnam(kTestUser);  // the lookups share one buffer
    if (getpwuid(kUidWithoutAccount) != nullptr) GTEST_SKIP() << "uid " << kUidWithoutAccount << " has an account here";
  }

  void Own(const std::string& path, uid_t uid, gid_t gid, mode_t mode) {
    ASSERT_EQ(lchown(path.c_str(), uid, gid), 0) << path;
    ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
  }

  passwd second{};
  gid_t sharedGroup = 0;
};

TEST_F(RootRefusalTest, ABoardThatAnotherAccountCanChangeIsRefusedHavingTouchedNothing) {
  const std::string mine = outside + "/mine";  // a folder of the test user's
  const std::string usersVictim = outside + "/private";  // the test user's own 0600 file
  const std::string secret = outside + "/secret";        // root's 0640 file
  const std::string sharing = std::string(kTestUser) + ", " + kSecondTestUser;
  const std::string absent = top.path() + "-absent\x1b[2J";
  struct Attack {
    std::string description;
    std::function<void(Board&)> settings;  // before the board is written
    std::function<void()> plant;           // after
    std::string as;                        // whose rights the refused run would have had
    std::string fault;                     // the file at fault and the reason
    std::string account;                   // the account the line suggests ("": none known)
    std::vector<std::string> environment = {};  // beside the drives Q: and R:
  };
  const uid_t u = user->pw_uid;
  const gid_t ug = user->pw_gid;
  const auto line8 = [&](std::string path) { return [=](Board& b) { (*b.kudoCfg)[7] = path; }; };
  const auto none = [](Board&) {};
  // The test's folder stands in a folder that anyone may write where that
  // is /tmp.
  struct stat temporary;
  ASSERT_EQ(stat(fs::path(top.path()).parent_path().c_str(), &temporary), 0);
  const std::string inTemporaryFolder =
      (temporary.st_mode & 01002) == 01002 ? ", in a folder that may be written by anyone" : "";
  const std::string asRoot = "root";
  const std::string asUser = std::string(kTestUser) + ", the board's owner";
  const Attack attacks[] = {
      // A board of root's with files or folders that others can change.
      {"KUDO.CFG of the board's account", line8(victim), [&] { Own(home + "/KUDO.CFG", u, ug, 0644); },
       asRoot, home + "/KUDO.CFG belongs to " + kTestUser, kTestUser},
      {"KUDO.CFG written by a shared group", line8(victim),
       [&] { Own(home + "/KUDO.CFG", 0, sharedGroup, 0664); }, asRoot,
       home + "/KUDO.CFG may be written by the group " + kSharedGroup + ", which holds " + sharing, ""},
      {"KUDO.CFG written by anyone", line8(victim), [&] { Own(home + "/KUDO.CFG", 0, 0, 0666); }, asRoot,
       home + "/KUDO.CFG may be written by anyone", ""},
      {"SYSPATHS.CFG of the board's account", none, [&] { Own(home + "/SYSPATHS.CFG", u, ug, 0644); }, asRoot,
       home + "/SYSPATHS.CFG belongs to " + kTestUser, kTestUser},
      {"DATABASE.CFG of the board's account", none, [&] { Own(home + "/DATABASE.CFG", u, ug, 0644); }, asRoot,
       home + "/DATABASE.CFG belongs to " + kTestUser, kTestUser},
      {"the home folder written by a shared group", line8(victim),
       [&] { Own(home, 0, sharedGroup, 0775); }, asRoot,
       home + " may be written by the group " + kSharedGroup + ", which holds " + sharing, ""},
      {"the data folder of the board's account", none, [&] { Own(home + "/DATA", u, ug, 0755); }, asRoot,
       home + "/DATA belongs to " + kTestUser, kTestUser},
      {"the bulletin's folder written by a shared group", none,
       [&] { Own(home + "/BULL", 0, sharedGroup, 0775); }, asRoot,
       home + "/BULL may be written by the group " + kSharedGroup + ", which holds " + sharing, ""},
      {"a bulletin in a folder of the account's outside the board", line8(mine + "/KUDO.BUL"),
       [&] { Own(mine, u, ug, 0755); }, asRoot, mine + " belongs to " + kTestUser, kTestUser},
      {"a failed ratio info file on a drive that is the account's",
       [&](Board& b) { (*b.kudoCfg)[8] = "Q:\\FAILED.TXT"; }, [&] { Own(mine, u, ug, 0755); }, asRoot,
       mine + " belongs to " + kTestUser, kTestUser},
      {"a failed ratio info file on a drive named through a folder of the account's",
       [&](Board& b) { (*b.kudoCfg)[8] = "R:\\FAILED.TXT"; },
       [&] {
         fs::create_directories(outside + "/drive");
         fs::create_directory_symlink(outside + "/drive", mine + "/drive");  // root's link
         Own(mine, u, ug, 0755);
       },
       asRoot, mine + " belongs to " + kTestUser, kTestUser},
      {"root's link from the bulletin's folder to a folder of the account's", none,
       [&] {
         Own(mine, u, ug, 0755);
         fs::remove_all(home + "/BULL");
         fs::create_directory_symlink(mine, home + "/BULL");
       },
       asRoot, mine + " belongs to " + kTestUser, kTestUser},
      {"root's link from the bulletin's folder through a folder of the account's", none,
       [&] {
         Own(mine, u, ug, 0755);
         fs::create_directories(mine + "/bull");
         Own(mine + "/bull", 0, 0, 0755);
         fs::remove_all(home + "/BULL");
         fs::create_directory_symlink(mine + "/bull", home + "/BULL");
       },
       asRoot, mine + " belongs to " + kTestUser, kTestUser},
      {"root's link at KUDO.PRV to a folder of the account's", none,
       [&] {
         Own(mine, u, ug, 0755);
         fs::create_symlink(mine + "/KUDO.PRV", home + "/DATA/KUDO.PRV");
       },
       asRoot, mine + " belongs to " + kTestUser, kTestUser},
      {"root's link at the board's lock file to a folder of the account's", none,
       [&] {
         Own(mine, u, ug, 0755);
         fs::create_symlink(mine + "/KUDO.LCK", home + "/DATA/KUDO.LCK");
       },
       asRoot, mine + " belongs to " + kTestUser, kTestUser},
      // The drive's text leads to the home through the account's folder,
      // which could put another folder at that name during the run.
      {"a bulletin on a drive that is the home, named through a folder of the account's",
       line8("H:\\BULL\\KUDO.BUL"), [&] { Own(top.path(), u, ug, 0755); }, asRoot,
       top.path() + " belongs to " + kTestUser + inTemporaryFolder, kTestUser, {"KUDO_DRIVE_H=" + home}},
      // The drive's text climbs out of root's link: read as text it is a
      // folder of root's, but the run goes where the link leads, then up.
      {"a bulletin on a drive whose text climbs from root's link into a folder of the account's",
       line8("D:\\KUDO.BUL"),
       [&] {
         Own(mine, u, ug, 0755);
         fs::create_directories(mine + "/sub");
         fs::create_directories(mine + "/drive");
         fs::create_directories(outside + "/drive");
         for (const char* folder : {"/sub", "/drive"}) Own(mine + folder, 0, 0, 0755);
         fs::create_directory_symlink(mine + "/sub", outside + "/hop");
       },
       asRoot, mine + " belongs to " + kTestUser, kTestUser, {"KUDO_DRIVE_D=" + outside + "/hop/../drive"}},
      // The same with the drive's folder not made yet: the account could
      // make it below its own folder once the run has looked.
      {"a bulletin on a missing drive whose text climbs from root's link into a folder of the account's",
       line8("D:\\KUDO.BUL"),
       [&] {
         Own(mine, u, ug, 0755);
         fs::create_directories(mine + "/sub");
         Own(mine + "/sub", 0, 0, 0755);
         fs::create_directory_symlink(mine + "/sub", outside + "/hop");
       },
       asRoot, mine + " belongs to " + kTestUser, kTestUser, {"KUDO_DRIVE_D=" + outside + "/hop/../new"}},
      // (The run reads the field upper-cased, and matches it ignoring case.)
      {"a data folder above the home, in a folder of the account's",
       [&](Board& b) { b.dataPathField = "..\\outside\\mine"; }, [&] { Own(mine, u, ug, 0755); }, asRoot,
       mine + " belongs to " + kTestUser, kTestUser},
      {"a bulletin folder of the account's in a sticky folder anyone may write",
       line8(outside + "/sticky/mine/KUDO.BUL"),
       [&] {
         fs::create_directories(outside + "/sticky/mine");
         Own(outside + "/sticky", 0, 0, 01777);
         Own(outside + "/sticky/mine", u, ug, 0755);
       },
       asRoot, outside + "/sticky/mine belongs to " + kTestUser + ", in a folder that may be written by anyone",
       kTestUser},
      {"a bulletin folder in a folder of root's that anyone may write, not sticky",
       line8(outside + "/open/BULL/KUDO.BUL"),
       [&] {
         fs::create_directories(outside + "/open/BULL");
         Own(outside + "/open", 0, 0, 0777);
       },
       asRoot, outside + "/open may be written by anyone", ""},
      // Anyone may there add "BULL", which the run would take before "bull".
      {"a bulletin folder named in another case in a sticky folder anyone may write",
       line8(outside + "/sticky/BULL/KUDO.BUL"),
       [&] {
         fs::create_directories(outside + "/sticky/bull");
         Own(outside + "/sticky", 0, 0, 01777);
       },
       asRoot, outside + "/sticky/BULL is there only as bull, in a folder that may be written by anyone", ""},
      // (Its name clears the screen: the line shows it escaped.)
      {"a bulletin folder that is missing where anyone may make it", line8(absent + "/KUDO.BUL"), [] {}, asRoot,
       top.path() + "-absent^[[2J does not exist, and its folder " + fs::path(top.path()).parent_path().string() +
           " may be written by anyone",
       ""},
      // The home of an account that another account can change.
      {"the account's home written by a group with another account", line8(usersVictim),
       [&] {
         GiveTreeToUser(home);
         Own(home, u, sharedGroup, 0775);
       },
       asUser, home + " may be written by the group " + kSharedGroup + ", which holds " + kSecondTestUser,
       kTestUser},
      {"the account's KUDO.CFG written by a group with another account", line8(usersVictim),
       [&] {
         GiveTreeToUser(home);
         Own(home + "/KUDO.CFG", u, sharedGroup, 0664);
       },
       asUser,
       home + "/KUDO.CFG may be written by the group " + kSharedGroup + ", which holds " + kSecondTestUser,
       kTestUser},
      {"KUDO.CFG of another account in the account's home", line8(usersVictim),
       [&] {
         GiveTreeToUser(home);
         Own(home + "/KUDO.CFG", second.pw_uid, second.pw_gid, 0644);
       },
       asUser, home + "/KUDO.CFG belongs to " + kSecondTestUser, kTestUser},
      // The home of a user without an account entry, with root's files
      // linked in: run with its folder's group (0), it would show and
      // overwrite them.
      {"a home of a user without an account", [&](Board& b) { (*b.kudoCfg)[8] = victim; },
       [&] {
         GiveTreeToUser(home);
         for (const auto& entry : fs::recursive_directory_iterator(home)) {
           ASSERT_EQ(lchown(entry.path().c_str(), kUidWithoutAccount, 0), 0);
         }
         ASSERT_EQ(lchown(home.c_str(), kUidWithoutAccount, 0), 0);
         Own(victim, 0, 0, 0660);
         fs::remove(home + "/DATA/USERFILE.DAT");
         fs::create_symlink(secret, home + "/DATA/USERFILE.DAT");
         ASSERT_EQ(lchown((home + "/DATA/USERFILE.DAT").c_str(), kUidWithoutAccount, 0), 0);
       },
       asRoot,
       "the board's folder " + home + " belongs to uid " + std::to_string(kUidWithoutAccount) +
           ", which has no account entry",
       ""},
  };
  for (const Attack& attack : attacks) {
    SCOPED_TRACE(attack.description);
    fs::remove_all(home);
    fs::remove_all(outside);
    fs::create_directories(mine);
    WriteHostFile(victim, kPrecious);
    Own(victim, 0, 0, 0600);
    WriteHostFile(usersVictim, "the test user's own secret");
    Own(usersVictim, u, ug, 0600);
    WriteHostFile(secret, kPrecious);
    Own(secret, 0, 0, 0640);
    Board board = MakeBoard();
    attack.settings(board);
    Write(board);
    attack.plant();
    const auto before = SnapshotTree(top.path());

    std::vector<std::string> environment = {"TZ=UTC", "KUDO_DRIVE_Q=" + mine, "KUDO_DRIVE_R=" + mine + "/drive"};
    environment.insert(environment.end(), attack.environment.begin(), attack.environment.end());
    const ProgramResult run = RunProgram({kudo}, home, environment);
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    const std::string account = attack.account.empty() ? "ACCOUNT" : attack.account;
    const std::string crontab = attack.account.empty() ? "that account's" : attack.account + "'s";
    const std::string because =
        attack.as == asRoot && attack.fault.rfind("the board's folder", 0) == 0
            ? ""
            : ", and so another account could change what the run reads or where it writes";
    EXPECT_EQ(run.err, "kudo: Error 70: Permission denied: refused to run as " + attack.as + ": " + attack.fault +
                           because + "; run kudo as the board's account instead (User=" + account +
                           " in its systemd service, or in " + crontab + " crontab: crontab -u " + account +
                           " -e)\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.out.find(kPrecious) + run.err.find(kPrecious), 2 * std::string::npos);
    EXPECT_TRUE(SnapshotTree(top.path()) == before) << "the run changed a file or folder";
    EXPECT_FALSE(fs::exists(absent));
    ASSERT_EQ(chmod(home.c_str(), 0755), 0);
    Own(top.path(), 0, 0, 0755);
  }
}

// Boards that only their account (or root) can change still run.
TEST_F(RootRefusalTest, ABoardOnlyItsAccountCanChangeRuns) {
  struct Case {
    std::string description;
    bool usersBoard;  // else root's
    std::function<void()> plant;
  };
  const Case cases[] = {
      {"root's board", false, [] {}},
      {"root's board, a bulletin of the board's account in it", false,
       [&] { GiveToUser(home + "/BULL/KUDO.BUL"); }},
      {"the account's board, written by its own group", true,
       [&] {
         Own(home, user->pw_uid, user->pw_gid, 0775);
         Own(home + "/KUDO.CFG", user->pw_uid, user->pw_gid, 0664);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    fs::remove_all(home);
    Write(MakeBoard());
    if (c.usersBoard) GiveTreeToUser(home);
    c.plant();
    const ProgramResult run = RunKudo();
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(IsNewBulletin(home + "/BULL/KUDO.BUL"));
    struct stat st;
    ASSERT_EQ(lstat((home + "/DATA/KUDO.DAT").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, c.usersBoard ? user->pw_uid : 0u);
  }
}

// After the switch, a failure's line on standard error says as whom the
// run worked.
TEST_F(RootRunTest, AFailureNamesTheAccountTheRunUsed) {
  const std::string closed = outside + "/closed";  // root's, not the test user's to write in
  fs::create_directories(closed);
  ASSERT_EQ(chmod(closed.c_str(), 0755), 0);
  Board board = MakeBoard();
  (*board.kudoCfg)[7] = closed + "/KUDO.BUL";
  Write(board);
  GiveTreeToUser(home);
  const ProgramResult run = RunKudo();
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_EQ(run.err, "kudo: Error 75: Path/File access error accessing KUDO.LOG: cannot create " + closed +
                         "/KUDO.BUL$ (" + closed + "/KUDO.BUL$): Permission denied (as " + kTestUser +
                         ", the board's owner)\n");
  EXPECT_FALSE(HostFileExists(closed + "/KUDO.BUL"));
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

// A run started by an ordinary account can do only what that account may
// do anyway: what others may write does not stop it.
TEST_F(PermissionRunTest, ARunOfAnOrdinaryAccountIsNotRefusedForWhatOthersMayWrite) {
  Write(MakeBoard());
  const std::pair<const char*, mode_t> opened[] = {
      {"", 0777}, {"/DATA", 0777}, {"/BULL", 0777}, {"/KUDO.CFG", 0666}, {"/SYSPATHS.CFG", 0666}};
  for (const auto& [name, mode] : opened) ASSERT_EQ(chmod((home + name).c_str(), mode), 0);
  const ProgramResult run = RunKudo();
  for (const char* name : {"", "/DATA", "/BULL"}) ASSERT_EQ(chmod((home + name).c_str(), 0755), 0);
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(IsNewBulletin(home + "/BULL/KUDO.BUL"));
}

}  // namespace
}  // namespace kudo::test
