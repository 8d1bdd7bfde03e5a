// Real full devices, not simulated failures: a tmpfs filled to the last
// byte under the bulletin, and /dev/full under the run's other outputs.

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "board_run.h"

namespace kudo {
namespace {

// A 64 KiB tmpfs mounted for the test's lifetime; unmounted however the
// test ends.
class SmallTmpfs {
 public:
  explicit SmallTmpfs(std::string path) : path_(std::move(path)) {
    std::filesystem::create_directories(path_);
    if (mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0755") == 0) {
      mounted_ = true;
    } else {
      error_ = std::strerror(errno);
    }
  }
  ~SmallTmpfs() {
    if (mounted_) umount2(path_.c_str(), MNT_DETACH);
  }
  SmallTmpfs(const SmallTmpfs&) = delete;
  SmallTmpfs& operator=(const SmallTmpfs&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& error() const { return error_; }

  // Writes a filler file until not one more byte fits.
  bool Fill() const {
    const int fd = open((path_ + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    const std::vector<char> block(4096, 'f');
    for (std::size_t size = block.size(); size > 0; size /= 2) {
      while (write(fd, block.data(), size) == static_cast<ssize_t>(size)) {
      }
    }
    const bool full = write(fd, block.data(), 1) < 0 && errno == ENOSPC;
    close(fd);
    return full;
  }

 private:
  std::string path_;
  bool mounted_ = false;
  std::string error_;
};

test::Board BoardWithBulletinAt(const std::string& bulletin, const std::string& failedRatio) {
  test::Board board;
  test::MessageSpec post;
  post.postDate = "Jun 14, 1996";
  board.messages = {{"GENERAL", {post}}};
  board.kudoCfg = std::vector<std::string>{"10", "Bytes", "0", "0", "0", "01-01-1996", "12-31-1996",
                                           bulletin, failedRatio, "Y", "N", "NOTHING"};
  return board;
}

TEST(DiskFull, BulletinOnAFullFileSystemIsReportedAtItsSite) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
  test::TempDir scratch;
  const std::string mountPoint = scratch.File("full");
  SmallTmpfs tmpfs(mountPoint);
  if (!tmpfs.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << tmpfs.error();
  const std::string bulletin = mountPoint + "/BULLETIN.TXT";
  test::WriteHostFile(bulletin, "Yesterday's bulletin\r\n");
  ASSERT_TRUE(tmpfs.Fill());

  test::BoardRun run(BoardWithBulletinAt(bulletin, "FAILED.TXT"));
  const std::string oldScores = run.File("DATA/KUDO.DAT");
  EXPECT_EQ(run.Run(), 1);
  test::ExpectReport(run, "Disk full", test::kLogSite);
  // Nothing of the day is put in place: the totals stay as they were, so
  // the run after the disk is cleared scores the day once; callers keep
  // seeing the previous bulletin, and no partial one is left on the disk.
  EXPECT_EQ(run.File("DATA/KUDO.DAT"), oldScores);
  EXPECT_FALSE(run.Exists("DATA/KUDO.DAY"));
  EXPECT_EQ(test::ReadHostFile(bulletin), "Yesterday's bulletin\r\n");
  for (const auto& entry : std::filesystem::directory_iterator(mountPoint)) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "BULLETIN.TXT" || name == "filler") << "left behind: " << name;
  }
}

// /dev/full takes an open but refuses every write with ENOSPC: in place of
// the failed ratio info file, and of the run log itself.
TEST(DiskFull, OutputsOnAFullDeviceReportDiskFull) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no writable /dev/full";
  {
    test::BoardRun run(BoardWithBulletinAt("BULLETIN.TXT", "/dev/full"));
    EXPECT_EQ(run.Run(), 1);
    test::ExpectReport(run, "Disk full", test::kLogSite);
    EXPECT_FALSE(run.Exists("BULLETIN.TXT"));
    EXPECT_FALSE(run.Exists("BULLETIN.TXT$"));
  }
  {
    test::BoardRun run(BoardWithBulletinAt("BULLETIN.TXT", "FAILED.TXT"));
    std::filesystem::create_symlink("/dev/full", run.dir.File("KUDO.LOG"));
    EXPECT_EQ(run.Run(), 1);
    test::ExpectReport(run, "Disk full", test::kLogSite);
    EXPECT_FALSE(run.Exists("FAILED.TXT"));
  }
}

}  // namespace
}  // namespace kudo
