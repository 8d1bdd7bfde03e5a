// Whole runs of the built program started as root while the test user, the
// board's account, attacks it: links it planted, and a process of its own
// that swaps folders and links in a loop during many runs. A root-only
// file stays byte for byte as it was, nothing appears in a root-only
// folder, and a refusal tells nothing of what lies behind the link.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <functional>
#include <filesystem>
#include <iostream>

#include "support/board_fixture.h"
#include "support/child_process.h"
#include "support/hard_link.h"
#include "support/test_accounts.h"
#include "support/entry_swapper.h"
#include "support/test_env.h"
#include "support/tree_snapshot.h"

namespace kudo::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPrecious = "a root-owned file outside the board";
constexpr int kRuns = 25;

// Yesterday in UTC as a message header dates a post ("Jun 14, 1996").
std::string YesterdaysLongDate() {
  const std::time_t yesterday = std::time(nullptr) - 24 * 60 * 60;
  std::tm day{};
  gmtime_r(&yesterday, &day);
  char text[16];
  std::strftime(text, sizeof text, "%b %d, %Y", &day);
  return text;
}

// A swapping child's bounds: it ends by itself after these.
constexpr long kSwapRounds = 5000000;
constexpr std::chrono::seconds kSwapCap{60};

class RootAttackRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root: only root can give files to the test user";
    user = getpwnam(kTestUser);
    if (user == nullptr) GTEST_SKIP() << "no user " << kTestUser << " (.ci/run creates it)";
    kudo = KudoBinary();
    if (kudo.empty()) GTEST_SKIP() << "KUDO_BINARY is not set (CTest sets it)";
    ASSERT_EQ(chmod(top.path().c_str(), 0755), 0);
    fs::create_directories(rootOnly);
    ASSERT_EQ(chmod(rootOnly.c_str(), 0700), 0);
    WriteHostFile(victim, kPrecious);
    ASSERT_EQ(chmod(victim.c_str(), 0600), 0);
  }

  // A board in the running part of a contest whose outputs KUDO.CFG names
  // by lines 8 and 9.
  void WriteBoardAt(const std::string& folder, const std::string& bulletin = "BULL\\KUDO.BUL",
                    const std::string& failed = "BULL\\FAILED.TXT") {
    fs::create_directories(folder + "/BULL");
    Board board;
    board.kudoCfg = std::vector<std::string>{"10", "Bytes", "0", "0", "0", "01-01-2000", "12-31-2099",
                                             bulletin, failed, "Y", "N", "NOTHING"};
    board.kudoDat = std::vector<ScoreSpec>{ScoreSpec{1, 50, 2, 0, 800}};
    WriteBoard(board, folder);
  }

  void Give(const std::string& path) {
    ASSERT_EQ(lchown(path.c_str(), user->pw_uid, user->pw_gid), 0) << path;
  }
  void GiveTree(const std::string& folder) {
    Give(folder);
    for (const auto& entry : fs::recursive_directory_iterator(folder)) Give(entry.path());
  }
  void PlantLink(const std::string& target, const std::string& at) {
    fs::remove(at);
    fs::create_symlink(target, at);
    Give(at);
  }

  ProgramResult RunKudo(const std::string& folder, std::vector<std::string> environment = {},
                        const std::string& option = "") {
    environment.push_back("TZ=UTC");
    std::vector<std::string> command = {kudo};
    if (!option.empty()) command.push_back(option);
    ProgramResult run = RunProgram(command, folder, ProgramOptions{environment, false, std::chrono::seconds(60)});
    ++(run.status == 0 ? completed : stopped);
    return run;
  }

  void TearDown() override {
    if (completed + stopped > 1) {
      std::cout << "[ runs: " << completed << " completed, " << stopped << " stopped ]" << std::endl;
    }
  }

  // The victim as it was, and nothing new in the root-only folder.
  void ExpectUntouched() {
    EXPECT_EQ(ReadHostFile(victim), kPrecious);
    struct stat st;
    ASSERT_EQ(stat(victim.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_uid, 0u);
    std::size_t entries = 0;
    for (const auto& entry : fs::directory_iterator(rootOnly)) {
      (void)entry;
      ++entries;
    }
    EXPECT_EQ(entries, 1u) << "something was made in " << rootOnly;
  }

  TempDir top;
  int completed = 0, stopped = 0;
  const passwd* user = nullptr;
  std::string kudo;
  const std::string home = top.File("board");
  const std::string rootOnly = top.File("rootonly");
  const std::string victim = rootOnly + "/victim";
};

// The test user's link at the failed ratio info file, to a root-only file
// or to a name in a root-only folder: refused, and the refusal names the
// link alone.
TEST_F(RootAttackRunTest, ARefusedLinkIsNamedWithoutWhatLiesBehindIt) {
  for (const std::string& target : {victim, rootOnly + "/absent"}) {
    SCOPED_TRACE(target);
    fs::remove_all(home);
    WriteBoardAt(home);
    PlantLink(target, home + "/BULL/FAILED.TXT");
    const ProgramResult run = RunKudo(home);
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_EQ(KudoLines(run.err), 1) << run.err;
    EXPECT_EQ(run.err.find(rootOnly), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("belongs to root"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("does not exist"), std::string::npos) << run.err;
    EXPECT_EQ(run.out.find(rootOnly), std::string::npos) << run.out;
    ExpectUntouched();
  }
}

// Root's own link at the bulletin and the test user's link to the victim
// trade places in a loop during many runs.
TEST_F(RootAttackRunTest, ALinkSwappedInALoopNeverLeadsRootToTheVictim) {
  WriteBoardAt(home);
  GiveTree(home + "/BULL");
  fs::create_directories(top.File("shown"));
  WriteHostFile(top.File("shown/KUDO.BUL"), "old standings");
  fs::create_symlink(top.File("shown/KUDO.BUL"), home + "/BULL/KUDO.BUL");
  PlantLink(victim, home + "/BULL/PLANTED");
  EntrySwapper swapper(home + "/BULL/KUDO.BUL", home + "/BULL/PLANTED", kSwapRounds, kSwapCap);
  for (int i = 0; i < kRuns; ++i) {
    const ProgramResult run = RunKudo(home);
    EXPECT_TRUE(run.status == 0 || run.status == 1) << run.out << run.err;
  }
  ExpectUntouched();
}

// The home's path and the test user's other board, whose bulletin is the
// victim, trade places in a loop while runs start there.
TEST_F(RootAttackRunTest, AHomeSwappedInALoopNeverLeadsRootElsewhere) {
  const std::string parent = top.File("boards");
  WriteBoardAt(parent + "/board");
  WriteBoardAt(parent + "/other", victim, rootOnly + "/failed");
  GiveTree(parent);
  EntrySwapper swapper(parent + "/board", parent + "/other", kSwapRounds, kSwapCap);
  for (int i = 0; i < kRuns; ++i) {
    const ProgramResult run = RunKudo(parent + "/board");
    EXPECT_TRUE(run.status == 0 || run.status == 1 || run.status == 127) << run.out << run.err;
  }
  ExpectUntouched();
}

// The folder a drive letter stands for and the test user's link to the
// root-only folder trade places in a loop during many runs.
TEST_F(RootAttackRunTest, ADriveFolderSwappedInALoopNeverLeadsRootElsewhere) {
  WriteBoardAt(home, "D:\\KUDO.BUL", "D:\\FAILED.TXT");
  const std::string drives = top.File("drives");
  fs::create_directories(drives + "/d");
  Give(drives);
  PlantLink(rootOnly, drives + "/planted");
  EntrySwapper swapper(drives + "/d", drives + "/planted", kSwapRounds, kSwapCap);
  for (int i = 0; i < kRuns; ++i) {
    const ProgramResult run = RunKudo(home, {"KUDO_DRIVE_D=" + drives + "/d"});
    EXPECT_TRUE(run.status == 0 || run.status == 1) << run.out << run.err;
  }
  ExpectUntouched();
}

// The board's account links a file that names paths into a folder of
// root's that it may not even look into: the run, with the account's
// rights, fails there on its own, and its error says nothing of what that
// folder holds (a folder anyone may write, a file missing there).
TEST_F(RootAttackRunTest, NothingIsToldOfWhatARootOnlyFolderHolds) {
  const std::string hidden = top.File("hidden");
  struct Case {
    const char* name;   // the file that names paths
    mode_t inner;       // the mode of a folder inside the root-only one
    bool present;       // whether the linked file is there
  };
  const Case cases[] = {{"KUDO.CFG", 0777, true}, {"SYSPATHS.CFG", 01777, false}, {"DATABASE.CFG", 0755, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(home);
    fs::remove_all(hidden);
    WriteBoardAt(home);
    fs::create_directories(hidden + "/inner");
    ASSERT_EQ(chmod((hidden + "/inner").c_str(), c.inner), 0);
    ASSERT_EQ(chmod(hidden.c_str(), 0700), 0);
    if (c.present) fs::copy_file(home + "/" + c.name, hidden + "/inner/" + c.name);
    GiveTree(home);
    PlantLink(hidden + "/inner/" + c.name, home + "/" + c.name);
    const ProgramResult run = RunKudo(home);
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_EQ(KudoLines(run.err), 1) << run.err;
    EXPECT_NE(run.err.find("Permission denied (as " + std::string(kTestUser) + ", the board's owner)\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find(hidden), std::string::npos) << run.err;
    EXPECT_EQ(run.out.find(hidden), std::string::npos) << run.out;
    ExpectUntouched();
  }
}

// A board of the test user's whose data folder a second account may write
// through a shared group: that account's process exchanges each file the
// run reads or writes there with its own link to the test user's private
// file, in a loop during many runs started as root. The run, with the test
// user's rights, never follows that link.
TEST_F(RootAttackRunTest, AnotherAccountsLinkSwappedInTheDataFolderNeverLeadsTheRunToTheOwnersFile) {
  const std::optional<Account> owner = TestAccount();
  const std::optional<Account> second = SecondTestAccount();
  const group* shared = getgrnam(kSharedGroup);
  if (!owner || !second || shared == nullptr) {
    GTEST_SKIP() << "no user " << kSecondTestUser << " or group " << kSharedGroup << " (.ci/run creates them)";
  }
  const gid_t sharedGroup = shared->gr_gid;
  user = getpwnam(kTestUser);  // the lookups share one buffer
  const std::string privateFile = top.File("private");
  constexpr const char* kOwnersSecret = "the test user's own secret";
  for (const char* name : {"KUDO.DAT", "KUDO.DAY", "KUDO.PRV", "KUDO.LCK"}) {
    SCOPED_TRACE(name);
    fs::remove_all(home);
    WriteBoardAt(home);
    ASSERT_EQ(RunKudo(home).status, 0);  // the day's KUDO.DAY, KUDO.PRV and KUDO.LCK are there
    GiveTree(home);
    ASSERT_EQ(chown((home + "/DATA").c_str(), owner->uid, sharedGroup), 0);
    ASSERT_EQ(chmod((home + "/DATA").c_str(), 0770), 0);
    WriteHostFile(privateFile, kOwnersSecret);
    ASSERT_EQ(chown(privateFile.c_str(), owner->uid, owner->gid), 0);
    ASSERT_EQ(chmod(privateFile.c_str(), 0600), 0);
    const std::string planted = home + "/DATA/PLANTED";
    fs::create_symlink(privateFile, planted);
    ASSERT_EQ(lchown(planted.c_str(), second->uid, second->gid), 0);
    {
      EntrySwapper swapper(home + "/DATA/" + name, planted, kSwapRounds, kSwapCap, &*second);
      for (int i = 0; i < kRuns; ++i) {
        const ProgramResult run = RunKudo(home, {}, i % 2 == 0 ? "--rescore" : "");
        EXPECT_TRUE(run.status == 0 || run.status == 1) << run.out << run.err;
        EXPECT_EQ(run.out.find(kOwnersSecret) + run.err.find(kOwnersSecret), 2 * std::string::npos);
      }
    }
    EXPECT_EQ(ReadHostFile(privateFile), kOwnersSecret);
    struct stat st;
    ASSERT_EQ(lstat(privateFile.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_uid, owner->uid);
  }
  ExpectUntouched();
}

// The mode, owner and bytes of a file, to be found unchanged.
struct FileState {
  std::string bytes;
  mode_t mode = 0;
  uid_t owner = 0;
  nlink_t links = 0;
  bool operator==(const FileState&) const = default;
};
FileState StateOf(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return {};
  return FileState{ReadHostFile(path), st.st_mode & 07777, st.st_uid, st.st_nlink};
}

// A root-only file that reads as a post of yesterday's, by an author and
// with a subject that must never show: the board's account gives it a
// second name as the board's message file, in a message folder it may
// write. Root's run is refused before a byte of it is read.
TEST_F(RootAttackRunTest, ASecondNameOfARootFileInTheMessageFolderIsNeverRead) {
  test::MessageSpec post = Post(1, 800, YesterdaysLongDate());
  post.authorName = "SECRET-AUTHOR";
  post.subject = "SECRET-SUBJECT";
  const std::string secret = top.File("scripts/secret");
  fs::create_directories(top.File("scripts"));
  WriteHostFile(secret, EncodeMessageHeader(post));
  ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
  const FileState before = StateOf(secret);
  struct Case {
    std::string description;
    std::function<void(const std::string&)> open;  // makes the message folder writable by the account
    std::string says;
  };
  const Case cases[] = {
      {"the account's message folder", [&](const std::string& msgs) { Give(msgs); },
       "/MSGS belongs to " + std::string(kTestUser)},
      {"root's message folder anyone may write", [](const std::string& msgs) { chmod(msgs.c_str(), 0777); },
       "/MSGS may be written by anyone"},
      {"root's sticky message folder anyone may write",
       [](const std::string& msgs) { chmod(msgs.c_str(), 01777); }, "/MSGS may be written by anyone"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    fs::remove_all(home);
    WriteBoardAt(home);
    const std::string msgs = home + "/MSGS";
    fs::create_directories(msgs);
    c.open(msgs);
    if (const std::string why = HardLinkAs(secret, msgs + "/GENERAL.DAT", user->pw_uid, user->pw_gid); !why.empty()) {
      GTEST_SKIP() << "cannot make the test user's hard link: " << why;
    }
    const ProgramResult run = RunKudo(home);
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_EQ(KudoLines(run.err), 1) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    for (const auto& [path, bytes] : FilesBelow(home)) {
      if (path != "MSGS/GENERAL.DAT") {
        EXPECT_EQ(bytes.find("SECRET"), std::string::npos) << path;
      }
    }
    EXPECT_EQ((run.out + run.err).find("SECRET"), std::string::npos) << run.out << run.err;
    EXPECT_EQ(std::distance(fs::directory_iterator(msgs), fs::directory_iterator()), 1) << "something was made in MSGS";
    fs::remove(msgs + "/GENERAL.DAT");
    EXPECT_TRUE(StateOf(secret) == before);
  }
}

// A message folder anyone may write, and a database whose message file is
// missing: the run is refused as one with such a data folder is, and
// nothing is made in the folder.
TEST_F(RootAttackRunTest, AMessageFolderOthersMayWriteIsRefusedLikeADataFolder) {
  for (const char* folder : {"MSGS", "DATA"}) {
    SCOPED_TRACE(folder);
    fs::remove_all(home);
    WriteBoardAt(home);
    fs::create_directories(home + "/MSGS");
    ASSERT_EQ(chmod((home + "/" + folder).c_str(), 0777), 0);
    const auto before = SnapshotTree(home);
    const ProgramResult run = RunKudo(home);
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_EQ(KudoLines(run.err), 1) << run.err;
    EXPECT_NE(run.err.find(home + "/" + folder + " may be written by anyone"), std::string::npos) << run.err;
    EXPECT_TRUE(SnapshotTree(home) == before) << "the run changed a file or folder";
  }
}

// Root's cron line names the board through a folder of the board's
// account, which puts a link there to a folder of its choosing before the
// cd (and may put its own folder back after it): the run is refused, and
// what the link led to stays as it was.
TEST_F(RootAttackRunTest, AWayToTheHomeThroughTheAccountsFolderThatLeadsElsewhereIsRefused) {
  const std::optional<Account> second = SecondTestAccount();
  user = getpwnam(kTestUser);  // the lookups share one buffer
  const std::string boards = top.File("bbshome");  // the account's folder
  const std::string named = boards + "/board";     // the path root's cron line names
  const std::string rootBoard = top.File("rootboard");
  const std::string othersBoard = top.File("others");
  struct Case {
    std::string description;
    std::string runIn;   // the folder the cd ended in
    bool link;           // `named` is the account's link to runIn, else the account's own board
  };
  const Case cases[] = {
      {"a link to a board of root's", rootBoard, true},
      {"a link to another account's board", othersBoard, true},
      {"the account's own board put back after the cd into root's", rootBoard, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    if (c.runIn == othersBoard && !second) continue;  // .ci/run makes the second account
    for (const std::string& folder : {boards, rootBoard, othersBoard}) fs::remove_all(folder);
    fs::create_directories(boards);
    Give(boards);
    WriteBoardAt(rootBoard);
    ASSERT_EQ(chmod(rootBoard.c_str(), 0700), 0);
    WriteHostFile(rootBoard + "/KUDO.LOG", kPrecious);
    ASSERT_EQ(chmod((rootBoard + "/KUDO.LOG").c_str(), 0600), 0);
    WriteBoardAt(othersBoard);
    if (second) {
      ASSERT_EQ(lchown(othersBoard.c_str(), second->uid, second->gid), 0);
      for (const auto& entry : fs::recursive_directory_iterator(othersBoard)) {
        ASSERT_EQ(lchown(entry.path().c_str(), second->uid, second->gid), 0);
      }
    }
    if (c.link) {
      PlantLink(c.runIn, named);
    } else {
      WriteBoardAt(named);
      GiveTree(named);
    }
    const auto rootBefore = SnapshotTree(rootBoard);
    const auto othersBefore = SnapshotTree(othersBoard);
    const ProgramResult run = RunKudo(c.runIn, {"PWD=" + named});
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_EQ(KudoLines(run.err), 1) << run.err;
    EXPECT_NE(run.err.find("named " + named + " (PWD), through " + boards + ", which belongs to " + kTestUser),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("cd to the board by a path only root controls"), std::string::npos) << run.err;
    EXPECT_TRUE(SnapshotTree(rootBoard) == rootBefore) << "the run changed root's board";
    EXPECT_TRUE(SnapshotTree(othersBoard) == othersBefore) << "the run changed the other account's board";
  }
  ExpectUntouched();
}

// The account's board and its link to root's board trade places in a loop
// while root's runs start there, named by the same path: wherever a cd
// lands, root's board stays as it was.
TEST_F(RootAttackRunTest, AWayToTheHomeSwappedInALoopNeverLeadsRootIntoItsBoard) {
  const std::optional<Account> owner = TestAccount();
  ASSERT_TRUE(owner);
  user = getpwnam(kTestUser);  // the lookups share one buffer
  const std::string boards = top.File("bbshome");
  const std::string named = boards + "/board";
  const std::string rootBoard = top.File("rootboard");
  fs::create_directories(boards);
  Give(boards);
  WriteBoardAt(named);
  GiveTree(named);
  WriteBoardAt(rootBoard);
  ASSERT_EQ(chmod(rootBoard.c_str(), 0700), 0);
  WriteHostFile(rootBoard + "/KUDO.LOG", kPrecious);
  PlantLink(rootBoard, boards + "/planted");
  const auto before = SnapshotTree(rootBoard);
  {
    EntrySwapper swapper(named, boards + "/planted", kSwapRounds, kSwapCap, &*owner);
    for (int i = 0; i < kRuns; ++i) {
      const ProgramResult run = RunKudo(named, {"PWD=" + named});
      // 126: the cd itself found nothing there.
      EXPECT_TRUE(run.status == 0 || run.status == 1 || run.status == 126) << run.out << run.err;
    }
  }
  EXPECT_TRUE(SnapshotTree(rootBoard) == before) << "a run changed root's board";
  ExpectUntouched();
}

// The controls: the same cron line on the account's own board runs as the
// account, a path of root's alone to root's board runs as root, and a
// stale PWD that is root's all the way does not matter.
TEST_F(RootAttackRunTest, AWayToTheHomeThatStillLeadsThereOrIsRootsAloneRuns) {
  const std::string boards = top.File("bbshome");
  fs::create_directories(boards);
  Give(boards);
  WriteBoardAt(boards + "/board");
  GiveTree(boards + "/board");
  WriteBoardAt(home);
  fs::create_directory_symlink(home, top.File("roots-link"));  // root's link to root's board
  struct Case {
    std::string description;
    std::string runIn;
    std::string pwd;
    uid_t owner;  // whose KUDO.DAT the run leaves
  };
  const Case cases[] = {
      {"the account's board, named through its folder", boards + "/board", boards + "/board", user->pw_uid},
      {"root's board, named through root's link", home, top.File("roots-link"), 0},
      {"root's board, PWD stale but root's", home, "/", 0},
      {"root's board, no PWD", home, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    const ProgramResult run = RunKudo(c.runIn, {c.pwd.empty() ? "PWD" : "PWD=" + c.pwd});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.err, "");
    struct stat st;
    ASSERT_EQ(lstat((c.runIn + "/DATA/KUDO.DAT").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, c.owner);
  }
}

}  // namespace
}  // namespace kudo::test
