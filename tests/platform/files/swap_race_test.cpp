// Races against another process that swaps entries of the board's folders
// in a loop (renameat2 with RENAME_EXCHANGE) while the file system looks
// names up and opens them: whatever the timing, nothing is ever opened
// through a link the rule refuses, nor anywhere but where a name leads when
// it is looked at.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>

#include "platform/error_numbers.h"
#include "platform/files/folder_walk.h"
#include "platform/files/posix_file_system.h"
#include "support/entry_swapper.h"
#include "support/file_cause.h"
#include "support/test_env.h"

namespace kudo {
namespace {

namespace fs = std::filesystem;
using test::ReadHostFile;
using test::EntrySwapper;
using test::TempDir;
using test::WriteHostFile;

// An account other than root (it needs no account entry): what it owns in
// the board's folders, the attacker planted.
constexpr uid_t kAttacker = 43210;
constexpr const char* kPrecious = "root's own";

// A swapping child's bounds: it ends by itself after these.
constexpr long kSwapRounds = 2000000;
constexpr std::chrono::seconds kSwapCap{20};

void Link(const std::string& target, const std::string& at, uid_t owner) {
  fs::create_symlink(target, at);
  ASSERT_EQ(lchown(at.c_str(), owner, owner), 0) << at;
}

class SwapRaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root: only root can give links to another account";
    fs::create_directories(dir.File("outside"));
    WriteHostFile(victim, kPrecious);
    ASSERT_EQ(chmod(victim.c_str(), 0600), 0);
  }

  // Runs `attempt` many times while `swapper` runs; each returns the
  // outcome it saw ("" for success), and only `allowed` outcomes may occur.
  // Afterwards the victim is byte for byte as it was.
  void Race(EntrySwapper& swapper, const std::function<std::string()>& attempt,
            const std::vector<std::string>& allowedFailures) {
    ASSERT_TRUE(swapper.started());
    std::map<std::string, int> seen;
    for (int i = 0; i < kAttempts; ++i) ++seen[attempt()];
    swapper.Stop();
    for (const auto& [outcome, count] : seen) {
      if (outcome.empty()) continue;
      bool allowed = false;
      for (const std::string& a : allowedFailures) allowed = allowed || outcome.find(a) != std::string::npos;
      EXPECT_TRUE(allowed) << count << " times: " << outcome;
    }
    EXPECT_EQ(ReadHostFile(victim), kPrecious);
    struct stat st;
    ASSERT_EQ(stat(victim.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_uid, geteuid());
  }

  static std::string Outcome(const FileStatus& rc) {
    if (rc == kNoError) return "";
    const FileFailure f = test::CauseOf(rc);
    return std::to_string(rc) + " " + f.operation + " " + f.reason;
  }

  static constexpr int kAttempts = 3000;
  TempDir dir;
  const std::string victim = dir.File("outside/victim");
};

// Root's own link (followed: it belongs to root) and the attacker's link to
// a root-only file trade places: the owner and the text the rule judges are
// always those of one link.
TEST_F(SwapRaceTest, ALinksOwnerAndTextComeFromOneLook) {
  fs::create_directories(dir.File("board/BULL"));
  WriteHostFile(dir.File("outside/shown"), "shown");
  Link(dir.File("outside/shown"), dir.File("board/BULL/KUDO.BUL"), 0);
  Link(victim, dir.File("board/BULL/PLANTED"), kAttacker);
  auto files = MakePosixFileSystem(dir.File("board"), DriveMap{});
  EntrySwapper swapper(dir.File("board/BULL/KUDO.BUL"), dir.File("board/BULL/PLANTED"), kSwapRounds, kSwapCap);
  Race(swapper, [&] {
    std::unique_ptr<File> file;
    const FileStatus rc = files->Open("BULL\\KUDO.BUL", OpenMode::kOutput, &file);
    if (rc == kNoError) file->WriteAt(0, "new", 3);
    return Outcome(rc);
  }, {"refused to follow the symbolic link", "became a symbolic link as it was opened"});
}

// The bulletin, a regular file, and the attacker's link to a root-only file
// trade places between the look and the open, for every way a file is
// opened or replaced.
TEST_F(SwapRaceTest, AFileSwappedForALinkBetweenTheLookAndTheOpenIsRefused) {
  const std::pair<const char*, std::function<FileStatus(FileSystem&)>> ways[] = {
      {"output", [](FileSystem& files) {
         std::unique_ptr<File> file;
         const FileStatus rc = files.Open("BULL\\KUDO.BUL", OpenMode::kOutput, &file);
         if (rc == kNoError) file->WriteAt(0, "new", 3);
         return rc;
       }},
      {"read and write", [](FileSystem& files) {
         std::unique_ptr<File> file;
         const FileStatus rc = files.Open("BULL\\KUDO.BUL", OpenMode::kBinaryReadWrite, &file);
         if (rc == kNoError) file->WriteAt(0, "new", 3);
         return rc;
       }},
      {"replace", [](FileSystem& files) {
         std::unique_ptr<Replacement> file;
         FileStatus rc = files.Replace("BULL\\KUDO.BUL", "BULL\\KUDO.BU$", &file);
         if (rc == kNoError && file->WriteAt(0, "new", 3) == kNoError) rc = file->Commit();
         return rc;
       }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.first);
    const std::function<FileStatus(FileSystem&)>& attempt = way.second;
    fs::remove_all(dir.File("board"));
    fs::create_directories(dir.File("board/BULL"));
    WriteHostFile(dir.File("board/BULL/KUDO.BUL"), "old standings");
    Link(victim, dir.File("board/BULL/PLANTED"), kAttacker);
    auto files = MakePosixFileSystem(dir.File("board"), DriveMap{});
    EntrySwapper swapper(dir.File("board/BULL/KUDO.BUL"), dir.File("board/BULL/PLANTED"), kSwapRounds, kSwapCap);
    Race(swapper, [&] { return Outcome(attempt(*files)); },
         {"refused to follow the symbolic link", "became a symbolic link as it was opened",
          // The rename of a replacement may meet the link in its place.
          "rename"});
  }
}

// A folder on the way and the attacker's link to a root-only folder trade
// places: the folder entered is the one looked at.
TEST_F(SwapRaceTest, AFolderSwappedForALinkIsNeverEnteredThroughIt) {
  fs::create_directories(dir.File("board/BULL"));
  fs::create_directories(dir.File("outside/roots"));
  WriteHostFile(dir.File("outside/roots/KUDO.BUL"), kPrecious);
  Link(dir.File("outside/roots"), dir.File("board/PLANTED"), kAttacker);
  auto files = MakePosixFileSystem(dir.File("board"), DriveMap{});
  EntrySwapper swapper(dir.File("board/BULL"), dir.File("board/PLANTED"), kSwapRounds, kSwapCap);
  Race(swapper, [&] {
    std::unique_ptr<File> file;
    const FileStatus rc = files->Open("BULL\\KUDO.BUL", OpenMode::kOutput, &file);
    if (rc == kNoError) file->WriteAt(0, "new", 3);
    return Outcome(rc);
  }, {"refused to follow the symbolic link", "is not a folder", "at "});
  EXPECT_EQ(ReadHostFile(dir.File("outside/roots/KUDO.BUL")), kPrecious);
}

// A drive's folder and the attacker's link to a root-only folder trade
// places, the link already there when the file system is made: the drive is
// walked at every use, never trusted from the start.
TEST_F(SwapRaceTest, ADriveFolderIsWalkedAtEveryUse) {
  fs::create_directories(dir.File("board"));
  fs::create_directories(dir.File("drive/d"));
  fs::create_directories(dir.File("outside/roots"));
  WriteHostFile(dir.File("outside/roots/KUDO.BUL"), kPrecious);
  Link(dir.File("outside/roots"), dir.File("drive/planted"), kAttacker);
  DriveMap drives;
  drives[3] = dir.File("drive/d");
  // Swapped before the start, then in a loop.
  ASSERT_EQ(renameat2(AT_FDCWD, dir.File("drive/d").c_str(), AT_FDCWD, dir.File("drive/planted").c_str(),
                      RENAME_EXCHANGE), 0);
  auto files = MakePosixFileSystem(dir.File("board"), drives);
  EntrySwapper swapper(dir.File("drive/d"), dir.File("drive/planted"), kSwapRounds, kSwapCap);
  Race(swapper, [&] {
    std::unique_ptr<File> file;
    const FileStatus rc = files->Open("D:\\KUDO.BUL", OpenMode::kOutput, &file);
    if (rc == kNoError) file->WriteAt(0, "new", 3);
    return Outcome(rc);
  }, {"refused to follow the symbolic link", "is not a folder", "at "});
  EXPECT_EQ(ReadHostFile(dir.File("outside/roots/KUDO.BUL")), kPrecious);
}

// Needs no root: the attacker here only renames folders.
class HomeSwapRaceTest : public SwapRaceTest {
 protected:
  void SetUp() override {
    fs::create_directories(dir.File("outside"));
    WriteHostFile(victim, kPrecious);
    ASSERT_EQ(chmod(victim.c_str(), 0600), 0);
  }
};

// The home's path and another board trade places: every name is looked up
// in the folder held at the start, never again through its path.
TEST_F(HomeSwapRaceTest, TheHomeIsTheFolderHeldAtTheStart) {
  fs::create_directories(dir.File("board/DATA"));
  fs::create_directories(dir.File("other/DATA"));
  WriteHostFile(dir.File("board/KUDO.CFG"), "the board's");
  WriteHostFile(dir.File("other/KUDO.CFG"), "another's");
  auto files = MakePosixFileSystem(dir.File("board"), DriveMap{});
  EntrySwapper swapper(dir.File("board"), dir.File("other"), kSwapRounds, kSwapCap);
  int read = 0;
  Race(swapper, [&] {
    std::unique_ptr<File> file;
    FileStatus rc = files->Open("KUDO.CFG", OpenMode::kTextRead, &file);
    if (rc != kNoError) return Outcome(rc);
    ++read;
    const std::string bytes = test::ReadAll(*file);
    if (bytes != "the board's") return "read " + bytes;
    std::unique_ptr<File> log;
    rc = files->Open("DATA\\..\\KUDO.LOG", OpenMode::kOutput, &log);
    return Outcome(rc);
  }, {});
  EXPECT_EQ(read, kAttempts);
  // Whichever path it has now, the log is in the board's folder alone.
  const bool swapped = ReadHostFile(dir.File("board/KUDO.CFG")) != "the board's";
  EXPECT_TRUE(fs::exists(dir.File(swapped ? "other/KUDO.LOG" : "board/KUDO.LOG")));
  EXPECT_FALSE(fs::exists(dir.File(swapped ? "board/KUDO.LOG" : "other/KUDO.LOG")));
}

}  // namespace
}  // namespace kudo
