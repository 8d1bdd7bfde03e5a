// The fuzzers run the program on an in-memory file system. It is only a
// fair stand-in if a run there does what the same run does on disk.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "board_run.h"
#include "support/memory_file_system.h"

namespace kudo {
namespace {

// Replays a disk board in memory: the constructor copies the board's files, folders and date, Run
// works on that copy, and Files gives the result under the same relative paths as the disk board.
// Build it before the disk run, or it would start from that run's output instead of the same
// input.
struct MemoryRun {
  explicit MemoryRun(const test::BoardRun& disk) {
    for (const auto& [path, bytes] : disk.Files()) files.WriteFile("/board/" + path, bytes);
    // Folders without files still exist.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(disk.dir.path())) {
      if (entry.is_directory()) {
        files.MakeFolder("/board/" + std::filesystem::relative(entry.path(), disk.dir.path()).generic_string());
      }
    }
    clock.today = disk.clock.today;
  }
  int Run() {
    Env env{screen, clock, files};
    return kudo::Run(env);
  }
  std::map<std::string, std::string> Files() const {
    std::map<std::string, std::string> all;
    // Cuts the 7 characters of "/board/", so "/board/DATA/KUDO.DAT" becomes "DATA/KUDO.DAT" and
    // the keys match those of the disk run.
    for (const std::string& path : files.AllFiles()) all[path.substr(7)] = *files.ReadFile(path);
    return all;
  }

  test::MemoryFileSystem files{"/board"};
  ScreenModel screen;
  test::FakeClock clock;
};

TEST(MemoryBoard, RunsAsOnDisk) {
  test::MessageSpec post;
  post.postDate = "Jun 14, 1996";
  struct Case {
    const char* what;
    test::Board board;
  };
  std::vector<Case> cases;
  {
    test::Board b;
    b.users.push_back({"Second User", 255, 3, 9});
    b.messages = {{"GENERAL", {post, post}}};
    b.kudoDat = std::vector<test::ScoreSpec>{{1, 5, 1, 0, 80}, {2, 9, 9, 9, 9}, {3, 1, 1, 1, 1}};
    b.rawFiles = {{"BULLETIN.TXT", "old"}};
    cases.push_back({"a running day", b});
  }
  {
    test::Board b;
    b.missingFiles = {"DATA/NET.1"};
    cases.push_back({"NET.1 missing", b});
  }
  {
    test::Board b;
    b.missingFiles = {"DBGROUP.CFG", "DATA/USERFILE.DAT"};
    cases.push_back({"binary files missing", b});
  }
  {
    test::Board b;
    b.dataPathField = "data";
    b.messages = {{"GENERAL", {post}}};
    // The lines must be encoded before the reset below, which empties the optional they are read
    // from.
    b.rawFiles = {{"kudo.cfg", test::EncodeTextLines(*b.kudoCfg)}};
    b.kudoCfg.reset();
    cases.push_back({"names in another case", b});
  }
  {
    test::Board b;
    b.kudoCfg = std::vector<std::string>{"10", "B", "0", "0", "0", "01-01-1996", "12-31-1996",
                                         "NOWHERE\\B.TXT", "F.TXT", "N", "N", "X"};
    cases.push_back({"bulletin in a missing folder", b});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::BoardRun disk(c.board);
    MemoryRun memory(disk);
    // Only equality is asked, not success: a case where both runs fail with the same exit code
    // passes. The two runs share no files, screen or clock, so their order doesn't matter.
    EXPECT_EQ(memory.Run(), disk.Run());
    // The board's folder is /board in memory: host paths in the log's error
    // line name it.
    auto onDisk = disk.Files();
    // A run may leave no log, and then there is nothing to mask.
    if (auto log = onDisk.find("KUDO.LOG"); log != onDisk.end()) {
      log->second = test::MaskFolder(log->second, disk.dir.path(), "/board");
    }
    // Comparing whole maps also catches a file that only one of the runs left behind.
    EXPECT_EQ(memory.Files(), onDisk);
    // Screen rows count from 1, so kRows itself is included.
    for (int r = 1; r <= ScreenModel::kRows; ++r) EXPECT_EQ(memory.screen.Row(r), disk.screen.Row(r)) << r;
  }
}

}  // namespace
}  // namespace kudo
