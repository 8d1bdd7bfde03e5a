// Two runs on one board: the run log is locked for the whole run, so a
// second run finds the board busy and leaves everything as it was.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "faults/board_run.h"
#include "run/failure_recording_file_system.h"
#include "support/tree_snapshot.h"

namespace kudo {
namespace {

// Another process holding the lock of a file until it is let go.
class LockHolder {
 public:
  explicit LockHolder(const std::string& path) {
    int ready[2], release[2];
    if (pipe(ready) != 0 || pipe(release) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(release[1]);
      const int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0644);
      const char locked = fd >= 0 && flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
      if (write(ready[1], &locked, 1) != 1) _exit(1);
      char c;
      while (read(release[0], &c, 1) > 0) {
      }
      _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    release_ = release[1];
    char locked = 'n';
    locked_ = read(ready[0], &locked, 1) == 1 && locked == 'y';
    close(ready[0]);
  }
  ~LockHolder() {
    if (release_ >= 0) close(release_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  bool locked() const { return locked_; }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
  bool locked_ = false;
};

TEST(BusyBoard, ASecondRunChangesNothingAndSaysSo) {
  test::Board board;
  test::MessageSpec post;
  post.postDate = "Jun 14, 1996";
  board.messages = {{"GENERAL", {post}}};
  board.rawFiles = {{"KUDO.LOG", "the other run's log\r\n"}, {"BULLETIN.TXT", "yesterday's bulletin\r\n"}};
  test::BoardRun run(board);
  LockHolder other(run.dir.File("DATA/KUDO.LCK"));
  ASSERT_TRUE(other.locked());
  const auto before = test::SnapshotTree(run.dir.path());

  test::CapturedErrors errors;
  Env env{run.screen, run.clock, *run.files, &errors};
  EXPECT_EQ(kudo::Run(env), 1);
  EXPECT_TRUE(test::SnapshotTree(run.dir.path()) == before) << "the busy run changed the board";
  const std::vector<std::string> shown = run.LastRows(2);
  EXPECT_EQ(shown[0], "The board is busy: another run of KUDO holds DATA\\KUDO.LCK.") << run.Screen();
  EXPECT_EQ(shown[1], "Nothing was changed.");
  EXPECT_EQ(run.Screen().find("Error occured"), std::string::npos) << run.Screen();
  EXPECT_EQ(errors.lines, std::vector<std::string>{
                              "kudo: the board is busy: another kudo run holds DATA\\KUDO.LCK; nothing was changed"});
}

// The lock is the board's own file: a log linked to /dev/null, locked by
// anyone else, keeps no board from its run, and a lock file that is not a
// regular file is refused rather than shared.
TEST(BusyBoard, TheLockIsTheBoardsOwnRegularFile) {
  if (access("/dev/null", W_OK) != 0) GTEST_SKIP() << "no writable /dev/null";
  test::Board board;
  test::BoardRun run(board);
  std::filesystem::create_symlink("/dev/null", run.dir.File("KUDO.LOG"));
  LockHolder other("/dev/null");
  ASSERT_TRUE(other.locked());
  EXPECT_EQ(run.Run(), 0) << run.Screen();
  EXPECT_EQ(run.Run(), 0) << run.Screen();
  EXPECT_TRUE(std::filesystem::is_symlink(run.dir.File("KUDO.LOG")));

  test::BoardRun device(board);
  std::filesystem::create_symlink("/dev/null", device.dir.File("DATA/KUDO.LCK"));
  EXPECT_EQ(device.Run(), 1) << device.Screen();
}

// A dry run changes nothing, so it takes no lock and is not kept waiting.
TEST(BusyBoard, ADryRunTakesNoLock) {
  test::Board board;
  test::BoardRun run(board);
  LockHolder other(run.dir.File("DATA/KUDO.LCK"));
  ASSERT_TRUE(other.locked());
  Env env{run.screen, run.clock, *run.files};
  RunOptions dryRun;
  dryRun.dryRun = true;
  EXPECT_EQ(kudo::Run(env, dryRun), 0) << run.Screen();
  EXPECT_EQ(run.Screen().find("busy"), std::string::npos) << run.Screen();
}

// Once the other run has ended, the lock is free again.
TEST(BusyBoard, TheLockGoesWithTheRunThatHeldIt) {
  test::Board board;
  test::BoardRun run(board);
  { LockHolder other(run.dir.File("DATA/KUDO.LCK")); }
  EXPECT_EQ(run.Run(), 0) << run.Screen();
  EXPECT_EQ(run.Run(), 0) << run.Screen();
}

}  // namespace
}  // namespace kudo
